// The LCD's screen device (see scr_veld.h): the record the graphics server
// opens and the primitives that write the display driver's drawing buffer.
#include "gui/gui-microwin/drivers/scr_veld.h"

#include "bsp/lcd/dispdrv.h"
#include "gui/gui-microwin/drivers/gen_fonts.h"
#include "gui/gui-microwin/drivers/lcd_task.h"

// Gives the graphics server its screen device: a record of fixed properties and function pointers
// whose drawing operations pass through thin primitives to the display driver's buffer. One
// drawing mode, shared by all callers, steers the pixel and filled-rectangle primitives. Drawing
// changes only the buffer; the blit operation posts the request that makes the LCD task copy it to
// the panel.
scr_panel scr_panel_info = {};

namespace {
int g_mode = GR_MODE_COPY;

// The panel record that setLcdDevice fills; nothing reads it.
struct {
  uint16_t a, b, c, d;
  uint8_t e;
} g_lcd_device;
}  // namespace

// The initialisers are positional, so their order must follow the fields of scr_device.
scr_device scrdev = {
    SCR_WIDTH, SCR_HEIGHT, SCR_WIDTH, SCR_HEIGHT,
    1, 24, SCR_COLOURS, SCR_PIXTYPE_TRUECOLOR, SCR_FLAG_SCREEN | SCR_FLAG_BLIT,
    nullptr, 0, gen_fonts, 0,
    VELD_open, VELD_close, VELD_getscreeninfo, VELD_setpalette, VELD_drawpixel, VELD_readpixel,
    VELD_drawhline, VELD_drawvline, VELD_fillrect, VELD_blit,
};

// The old mode is returned so that a caller can put it back; a value other than GR_MODE_INVERT
// draws as plain copying.
int scr_set_mode(int mode) {
  int old = g_mode;
  g_mode = mode;
  return old;
}
int scr_get_mode() { return g_mode; }

void Glib_PutPixel(int x, int y, uint32_t colour) {
  // Inverting ignores the colour passed in: a pixel read as 0xFF0000 becomes 0xFF00FFFF, and the
  // mask below cuts that to 0x00FFFF.
  if (g_mode == GR_MODE_INVERT) colour = ~Get_Pixel(x, y);
  Put_Pixel(x, y, colour & 0xFFFFFF);
}

uint32_t Glib_GetPixel(int x, int y) { return Get_Pixel(x, y); }

void Glib_FilledRectangle(int x1, int y1, int x2, int y2, uint32_t colour) {
  if (g_mode == GR_MODE_INVERT) {
    // Each result depends on the pixel already there, so a single fill cannot do it. Both corners
    // are included, and reversed corners draw nothing in this branch.
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) Glib_PutPixel(x, y, colour);
    return;
  }
  fill_rect_color(x1, y1, x2, y2, colour);
}

void Glib_Line(int x1, int y1, int x2, int y2, uint32_t colour) { lcd_draw_line(x1, y1, x2, y2, colour); }

// The edges run head to tail round the outline, so each corner belongs to two lines.
void Glib_Rectangle(int x1, int y1, int x2, int y2, uint32_t colour) {
  Glib_Line(x1, y1, x2, y1, colour);
  Glib_Line(x2, y1, x2, y2, colour);
  Glib_Line(x2, y2, x1, y2, colour);
  Glib_Line(x1, y2, x1, y1, colour);
}

// Calls the driver's fill directly, so the screen is cleared to the colour even in invert mode.
void Glib_ClearScr(uint32_t colour) { fill_rect_color(0, 0, SCR_WIDTH - 1, SCR_HEIGHT - 1, colour); }

void setLcdDevice(uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint8_t e) {
  g_lcd_device = {a, b, c, d, e};
}

// The device record is handed back unchanged; only the panel description and the drawing buffer
// are set.
scr_device* VELD_open(scr_device* psd) {
  scr_panel_info.colours = 0x1000000;
  scr_panel_info.bpp = 24;
  scr_panel_info.width = SCR_WIDTH;
  scr_panel_info.height = SCR_HEIGHT;
  scr_panel_info.xres_field = 0;
  scr_panel_info.yres_field = 0;
  scr_panel_info.screen_bytes = SCR_BYTES;
  Glib_FilledRectangle(0, 0, SCR_WIDTH - 1, SCR_HEIGHT - 1, 0x000000);
  return psd;
}

void VELD_close(scr_device*) {}

void VELD_getscreeninfo(scr_device*, scr_info* info) {
  // A null info is accepted and nothing is stored.
  if (!info) return;
  info->rows = SCR_HEIGHT;
  info->cols = SCR_WIDTH;
  info->xdpcm = info->ydpcm = 0;
  info->planes = 1;
  info->bpp = 24;
  info->ncolors = SCR_COLOURS;
  info->fonts = GEN_FONT_COUNT;
  info->pixtype = SCR_PIXTYPE_TRUECOLOR;
  info->portrait = 0;
  info->fbdriver = 0;
  info->rmask = info->gmask = info->bmask = 255;
}

// Pixels carry their full colour, so there is no palette to load.
void VELD_setpalette(scr_device*, int, int, const uint32_t*) {}
void VELD_drawpixel(scr_device*, int x, int y, uint32_t colour) { Glib_PutPixel(x, y, colour); }
uint32_t VELD_readpixel(scr_device*, int x, int y) { return Get_Pixel(x, y); }
void VELD_drawhline(scr_device*, int x1, int x2, int y, uint32_t colour) { Glib_Line(x1, y, x2, y, colour); }
void VELD_drawvline(scr_device*, int x, int y1, int y2, uint32_t colour) { Glib_Line(x, y1, x, y2, colour); }
// The second pair of coordinates is the opposite corner, inclusive, not a width and height.
void VELD_fillrect(scr_device*, int x1, int y1, int x2, int y2, uint32_t colour) {
  Glib_FilledRectangle(x1, y1, x2, y2, colour);
}

void VELD_blit(scr_device*, int, int, int, int, scr_device*, int, int, long) {
  // the buffer is the screen: a blit only asks for the flush
  uint8_t msg[LCD_MSG_BYTES] = {LCD_MSG_FLUSH};
  // Posting directly, not through flush_lcd, leaves the recorded asking task as it was. The result
  // is dropped, so a blit before the LCD queue exists has no effect.
  send_msg_to_lcd(msg, sizeof msg);
}
