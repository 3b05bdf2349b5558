// The screen device of the telephone's 320 x 240 colour LCD as the graphics
// server opens it: the device record `scrdev`, its VELD_* operations and the
// Glib_* primitives beneath them, which draw straight into the display
// driver's drawing buffer. Nothing shows until the buffer is flushed (see
// lcd_task.h). The primitives do not clip beyond the display driver's own
// screen bounds: the graphics engine clips every operation before it calls them.
#pragma once
#include <cstdint>

struct gen_font_entry;

constexpr int SCR_WIDTH = 320;
constexpr int SCR_HEIGHT = 240;
constexpr int SCR_PIXTYPE_TRUECOLOR = 3;      // a pixel is 0x00RRGGBB in 32 bits
constexpr int SCR_FLAG_SCREEN = 0x1;
constexpr int SCR_FLAG_BLIT = 0x4;
constexpr long SCR_COLOURS = 16777216;
constexpr int SCR_BYTES = SCR_WIDTH * SCR_HEIGHT * 3;  // 230,400

// Drawing modes of the server; the screen driver honours only the invert mode.
constexpr int GR_MODE_COPY = 0;
constexpr int GR_MODE_INVERT = 9;

// The answer of VELD_getscreeninfo.
struct scr_info {
  int rows, cols;
  int xdpcm, ydpcm;
  int planes, bpp;
  long ncolors;
  int fonts;
  int pixtype;
  int portrait;
  int fbdriver;
  uint32_t rmask, gmask, bmask;
};

struct scr_device;
struct scr_device {
  int xres, yres, xvirtres, yvirtres;
  int planes, bpp;
  long ncolors;
  int pixtype;
  int flags;
  void* addr;        // no frame-buffer address: the server never writes pixels itself
  int size;
  const gen_font_entry* builtin_fonts;
  int portrait;
  scr_device* (*Open)(scr_device*);
  void (*Close)(scr_device*);
  void (*GetScreenInfo)(scr_device*, scr_info*);
  void (*SetPalette)(scr_device*, int first, int count, const uint32_t* palette);
  void (*DrawPixel)(scr_device*, int x, int y, uint32_t colour);
  uint32_t (*ReadPixel)(scr_device*, int x, int y);
  void (*DrawHorzLine)(scr_device*, int x1, int x2, int y, uint32_t colour);
  void (*DrawVertLine)(scr_device*, int x, int y1, int y2, uint32_t colour);
  void (*FillRect)(scr_device*, int x1, int y1, int x2, int y2, uint32_t colour);
  void (*Blit)(scr_device* dst, int x, int y, int w, int h, scr_device* src, int sx, int sy, long op);
};
extern scr_device scrdev;

// The private description of the panel, filled at open.
struct scr_panel {
  long colours;
  int bpp;
  int width, height;
  int xres_field, yres_field;
  int screen_bytes;
};
extern scr_panel scr_panel_info;

scr_device* VELD_open(scr_device* psd);
void VELD_close(scr_device* psd);
void VELD_getscreeninfo(scr_device* psd, scr_info* info);
void VELD_setpalette(scr_device* psd, int first, int count, const uint32_t* palette);
void VELD_drawpixel(scr_device* psd, int x, int y, uint32_t colour);
uint32_t VELD_readpixel(scr_device* psd, int x, int y);
void VELD_drawhline(scr_device* psd, int x1, int x2, int y, uint32_t colour);
void VELD_drawvline(scr_device* psd, int x, int y1, int y2, uint32_t colour);
void VELD_fillrect(scr_device* psd, int x1, int y1, int x2, int y2, uint32_t colour);
void VELD_blit(scr_device* dst, int x, int y, int w, int h, scr_device* src, int sx, int sy, long op);

// The server's current drawing mode (GR_MODE_*); the old mode is returned.
int scr_set_mode(int mode);
int scr_get_mode();

void Glib_PutPixel(int x, int y, uint32_t colour);
uint32_t Glib_GetPixel(int x, int y);
void Glib_FilledRectangle(int x1, int y1, int x2, int y2, uint32_t colour);
void Glib_Line(int x1, int y1, int x2, int y2, uint32_t colour);
void Glib_Rectangle(int x1, int y1, int x2, int y2, uint32_t colour);
void Glib_ClearScr(uint32_t colour);
void setLcdDevice(uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint8_t e);
