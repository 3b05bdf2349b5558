// The display driver of the colour LCD: two frame buffers, one shown by the
// LCD raster controller and one drawn into, the flush that shows the drawn
// frame, and the drawing primitives every screen of the telephone uses
// (pixels, filled rectangles, lines, rectangle outlines in 24-bit colour).
//
// Frame layout: 245 raster lines of 960 16-bit samples; pixel (x, y) is the
// three big-endian samples red, green, blue from byte y * 1920 + x * 6, each
// with the 8-bit colour in its high byte. Lines 240-244 are never drawn.
// Colours are 0xRRGGBB. Every primitive clips to the 320 x 240 screen, so no
// drawing reaches outside the frame buffers.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int LCD_SCREEN_WIDTH = 320;
constexpr int LCD_SCREEN_HEIGHT = 240;
constexpr int LCD_RASTER_SAMPLES = 960;            // samples a raster line
constexpr int LCD_RASTER_LINES = 245;
constexpr size_t LCD_LINE_BYTES = 1920;
constexpr size_t LCD_PIXEL_BYTES = 6;
constexpr size_t LCD_FRAME_BYTES = LCD_LINE_BYTES * LCD_RASTER_LINES;  // 470,400
constexpr uint32_t LCD_RASTER_TIMING2_ADDR = 0xA8612334u;

// The display descriptor: both buffers, which one the raster shows, and the
// geometry read back from the controller.
struct dispdrv_desc_t {
  uint8_t* buffer[2];
  uint8_t shown;
  uint16_t width;    // samples a line (960)
  uint16_t height;   // lines (245)
};
extern dispdrv_desc_t* dispdrv_desc;
// The drawing buffer (the one not shown) and its line length in bytes.
extern uint8_t* m_image_;
extern int m_ypos;

// Draws the start-up screen with its texts (layout as display_msg_to_lcd);
// the platform's start-up screen registers it. Without one, dispdrv_init
// shows the white buffers.
typedef void (*dispdrv_start_screen)(const char* first, const char* second, int layout);
void dispdrv_set_start_screen(dispdrv_start_screen draw);

// Initialises the controller, powers the panel on, sets up both buffers
// (white), draws the start screen with "Loading..." and shows it. The start
// image is not used. 0, or -1 when the buffers cannot be had.
int dispdrv_init(const void* start_image);
// Shows the drawn frame; drawing continues in a copy of it. 0.
int dispdrv_databuf_flush();
// How a finished frame is to be shown: the GUI toolkit's display task
// registers its flush request when it starts (it also keeps the copy clear
// of drawing); until one is registered, a request flushes here and now.
// Returns what the request returned (0, or -1 when it could not be posted).
void dispdrv_set_flush_request(int (*request)());
int dispdrv_request_flush();
// 0 width, 1 height, 2 read bits 8-15 of the raster timing register, 3
// write them (values above 255 become 255); 0, or -5 for another command
// (-1 for a null value pointer).
int dispdrv_ioctl(int command, int* value);

void fill_rect_color(int x0, int y0, int x1, int y1, uint32_t colour);
void draw_fillrect(int x0, int y0, int x1, int y1, uint32_t colour);
void lcd_draw_line(int x0, int y0, int x1, int y1, uint32_t colour);
void draw_line(int x0, int y0, int x1, int y1, uint32_t colour);
void draw_rect(int x0, int y0, int x1, int y1, uint32_t colour);
void draw_rect_color(int x0, int y0, int x1, int y1, uint32_t colour);
void Put_Pixel(int x, int y, uint32_t colour);
// The drawing buffer's pixel as 0xRRGGBB; 0 outside the screen.
uint32_t Get_Pixel(int x, int y);
uint32_t Conv_RGB2Long(int r, int g, int b);
void get_screen_size();
// Colour test of the self-test: a rectangle shrinking with the step, one
// component (0 red, 1 green, 2 blue) at (243 - 12 * step) mod 256; flushed.
void lcd_progress_rect(int step, int component);
// Target-shell aid: a rectangle of random place, size and colour; flushed.
void lcd_random_rect();

// Registers the driver's functions with the target shell.
void dispdrv_shell_init();
