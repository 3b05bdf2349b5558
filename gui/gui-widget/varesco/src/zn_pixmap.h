// Pictures on the screen: Zn_Pixmap is an image file of the flash volume
// (BMP or JPEG, decoded by the graphics server) or a small built-in bitmap of
// palette levels, drawn scaled into a box, at its own size, as a part of
// itself, or as the label of a widget (which then owns it). Jw_Zn_Pixmap is
// one picture that exists once per colour scheme and follows the scheme.
#pragma once
#include <cstdint>

#include "gui/gui-microwin/nanox/nano_image.h"

class Fl_Widget;

// A built-in bitmap: width x height bytes, each a level 0..15 of the
// server's 16-colour palette (0 black .. 15 white).
struct _QBitmap16 {
  uint32_t width;
  uint32_t height;
  const uint8_t* pixels;
};

constexpr int PIXMAP_BITMAP = 0;
constexpr int PIXMAP_GRIMAGE = 1;

class Zn_Pixmap {
 public:
  // A file image; a failed load leaves a pixmap that draws nothing.
  explicit Zn_Pixmap(char* path);
  // The same with the loader's flags (GR_IMAGE_STRICT for pictures from outside).
  Zn_Pixmap(char* path, int flags);
  explicit Zn_Pixmap(const _QBitmap16* bitmap);
  explicit Zn_Pixmap(const _QBitmap16& bitmap);
  ~Zn_Pixmap();
  Zn_Pixmap(const Zn_Pixmap&) = delete;
  Zn_Pixmap& operator=(const Zn_Pixmap&) = delete;

  // Scaled into the box (window coordinates); nothing while the size is unknown.
  void draw(int x, int y, int w, int h);
  // At its own size.
  void draw(int x, int y);
  // The part from (src_x, src_y) into the box, unscaled (file images only).
  void draw(int x, int y, int w, int h, int src_x, int src_y);
  // Becomes the widget's label (the widget deletes it with itself).
  void label(Fl_Widget* widget);

  int width() const { return width_; }
  int height() const { return height_; }
  bool has_image() const { return image_ != 0; }
  int pixmap_type() const { return pixmap_type_; }
  // A built-in bitmap's size, taken when it is first measured or drawn as a label.
  void take_bitmap_size();

 private:
  const _QBitmap16* bitmap_ = nullptr;
  int width_ = -1;
  int height_ = 0;
  int window_ = 0;   // no server window or region is held here: both stay 0
  int region_ = 0;
  int pixmap_type_ = PIXMAP_BITMAP;
  GR_IMAGE_ID image_ = 0;
  const uint32_t* bits_ = nullptr;
  int pitch_ = 0;
  const uint32_t* palette_ = nullptr;
  int bytes_per_pixel_ = 0;
};

class Jw_Zn_Pixmap {
 public:
  Jw_Zn_Pixmap(char* scheme0_path, char* scheme1_path);
  Jw_Zn_Pixmap(char* p0, char* p1, char* p2, char* p3);
  ~Jw_Zn_Pixmap();
  Jw_Zn_Pixmap(const Jw_Zn_Pixmap&) = delete;
  Jw_Zn_Pixmap& operator=(const Jw_Zn_Pixmap&) = delete;
  // Loads the current scheme's image unless it is loaded already.
  void load();
  void draw(int x, int y);
  void draw(int x, int y, int w, int h);
  Zn_Pixmap* image() const { return image_; }
  int state() const { return state_; }

 private:
  Zn_Pixmap* image_ = nullptr;
  char* path_[4];
  int state_ = 0;
};

constexpr int JW_PIXMAP_SCHEME0 = 0x1;
constexpr int JW_PIXMAP_SCHEME1 = 0x2;
constexpr int JW_PIXMAP_CHOSEN = 0x8;
