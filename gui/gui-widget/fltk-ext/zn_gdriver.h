// The project's FLTK graphics driver: every drawing call of the toolkit (and
// of FLTK's own box, label and widget drawing) lands here and is drawn by the
// graphics engine into the LCD's drawing buffer; X draws no pixel. It keeps
// the window's origin on the screen, the clip stack (the window's visible
// part, the redraw area of a flush and every pushed clip), the colour under
// the current colour scheme and the built-in font.
#pragma once
#include <FL/Fl_Device.H>
#include <FL/Fl_Window.H>

#include <vector>

#include "gui/gui-microwin/engine/gr_engine.h"

struct gen_font_entry;

class Zn_Graphics_Driver : public Fl_Graphics_Driver {
 public:
  static const char* class_id;
  const char* class_name() override { return class_id; }
  Zn_Graphics_Driver();

  // A window's flush: drawing from here on is clipped to the window's part
  // not covered by windows above it and, when given, to the redraw area
  // (window coordinates).
  void begin_window(Fl_Window* w, const GdRect* area);
  void end_window();
  // The screen region a window shows (its rectangle less the windows above).
  static std::vector<GdRect> visible_region(Fl_Window* w);

  // ---- fonts ----
  void font(Fl_Font face, Fl_Fontsize size) override;
  double width(const char* str, int n) override;
  double width(unsigned int c) override;
  void text_extents(const char* str, int n, int& dx, int& dy, int& w, int& h) override;
  int height() override;
  int descent() override;
  const gen_font_entry* server_font() const { return font_entry_; }
  // Fonts created through the server since start (fl_font's cache shows in it).
  int fonts_created() const { return fonts_created_; }

  // ---- colour ----
  void color(Fl_Color c) override;
  void color(uchar r, uchar g, uchar b) override;
  uint32_t rgb() const { return rgb_; }

  // ---- shapes ----
  void rect(int x, int y, int w, int h) override;
  void rectf(int x, int y, int w, int h) override;
  void line_style(int, int = 0, char* = 0) override {}
  void xyline(int x, int y, int x1) override;
  void xyline(int x, int y, int x1, int y2) override;
  void xyline(int x, int y, int x1, int y2, int x3) override;
  void yxline(int x, int y, int y1) override;
  void yxline(int x, int y, int y1, int x2) override;
  void yxline(int x, int y, int y1, int x2, int y3) override;
  void line(int x, int y, int x1, int y1) override;
  void line(int x, int y, int x1, int y1, int x2, int y2) override;
  void point(int x, int y) override;
  void loop(int x0, int y0, int x1, int y1, int x2, int y2) override;
  void loop(int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3) override;
  void polygon(int x0, int y0, int x1, int y1, int x2, int y2) override;
  void polygon(int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3) override;
  void end_points() override;
  void end_line() override;
  void end_loop() override;
  void end_polygon() override;
  void end_complex_polygon() override;
  void circle(double x, double y, double r) override;
  void arc(double x, double y, double r, double start, double end) override;
  void arc(int x, int y, int w, int h, double a1, double a2) override;
  void pie(int x, int y, int w, int h, double a1, double a2) override;

  // ---- text ----
  void draw(const char* str, int n, int x, int y) override;
  void draw(int angle, const char* str, int n, int x, int y) override;
  void rtl_draw(const char* str, int n, int x, int y) override;

  // ---- clipping ----
  void push_clip(int x, int y, int w, int h) override;
  int clip_box(int x, int y, int w, int h, int& X, int& Y, int& W, int& H) override;
  int not_clipped(int x, int y, int w, int h) override;
  void push_no_clip() override;
  void pop_clip() override;

  // ---- images ----
  void draw_image(const uchar* buf, int X, int Y, int W, int H, int D = 3, int L = 0) override;
  void draw_image_mono(const uchar* buf, int X, int Y, int W, int H, int D = 1, int L = 0) override;
  void draw_image(Fl_Draw_Image_Cb cb, void* data, int X, int Y, int W, int H, int D = 3) override;
  void draw_image_mono(Fl_Draw_Image_Cb cb, void* data, int X, int Y, int W, int H, int D = 1) override;
  void draw(Fl_RGB_Image* rgb, int XP, int YP, int WP, int HP, int cx, int cy) override;
  void draw(Fl_Pixmap*, int, int, int, int, int, int) override {}
  void draw(Fl_Bitmap*, int, int, int, int, int, int) override {}

  // The screen position of window coordinate (0, 0) of the current window.
  int origin_x() { sync(); return ox_; }
  int origin_y() { sync(); return oy_; }
  // Makes the engine's clip the top of the stack (after an outside change).
  void sync();

 private:
  void hline(int x1, int x2, int y);
  void fill_points(const std::vector<std::pair<double, double>>& pts);
  std::vector<std::pair<double, double>> vertex_list();
  void pixels(int X, int Y, int W, int H, int D, const uchar* row, int r);

  Fl_Window* win_ = nullptr;
  int ox_ = 0, oy_ = 0;
  std::vector<GdRect> base_;                  // visible part (and redraw area)
  std::vector<std::vector<GdRect>> stack_;    // pushed clips, screen coordinates
  bool in_flush_ = false;
  uint32_t rgb_ = 0;
  int face_ = -1, size_ = -1;
  const gen_font_entry* font_entry_;
  int fonts_created_ = 0;
};

// The driver the display uses (made current by ZnFl::open_display).
Zn_Graphics_Driver& zn_graphics_driver();
// Makes the project's driver the current drawing surface.
void zn_use_graphics_driver();
