// A small window manager for experiments from the target shell: windows of
// 4-bit pixels (16 colours) in a stacking list, with pixels, lines,
// rectangles, 12 x 16 text and image blits, composed into the display
// driver's drawing buffer and shown with its flush. Nothing else in the
// telephone uses it.
#pragma once
#include <cstdint>

struct winmgr_win {
  winmgr_win* next;  // the window above (null for the top one)
  uint16_t x, y, width, height;
  uint8_t* pixels;   // height rows of row_length bytes, the even pixel in the low nibble
  uint8_t hidden;
  uint8_t left_odd, right_odd, reserved;
  uint32_t transparent;  // colour 15 is the foreground or the background
  uint16_t half_width, row_length;
  uint16_t cursor_x, cursor_y;
  uint32_t foreground, background;
};

struct winmgr_list {
  winmgr_win* first;  // the bottom (the root)
  winmgr_win* last;   // the top
  uint8_t changed;    // the whole arrangement changed
};
extern winmgr_list winmgr_d;

// The video area that composition keeps free.
struct video_area {
  uint8_t in_use;
  int left, top, right, bottom;
};
extern video_area video_d;

int winmgr_init(const uint8_t* image, uint32_t background);
int winmgr_win_create(int x, int y, int width, int height, uint32_t background, uint32_t foreground,
                      winmgr_win** out);
int winmgr_win_del(winmgr_win* w);
int winmgr_win_mv(winmgr_win* w, int x, int y);
int winmgr_win_endis(winmgr_win* w, int on);
int winmgr_win_touch(winmgr_win* w);
int winmgr_draw_pixel(winmgr_win* w, int x, int y);
int winmgr_draw_line(winmgr_win* w, int x0, int y0, int x1, int y1);
int winmgr_draw_rectangle(winmgr_win* w, int x, int y, int width, int height, int filled);
int winmgr_set_cursor(winmgr_win* w, int x, int y);
int winmgr_print_ch(winmgr_win* w, int c);
int winmgr_print_str(winmgr_win* w, const char* text);
int winmgr_blt_img(winmgr_win* w, const uint8_t* image, int x, int y, int width, int height);
int winmgr_ioctl(winmgr_win* w, int command, uint32_t* value);
int winmgr_win_flush(winmgr_win* w);
int dispdrv_alloc_videobuf(int left, int top, int width, int height);
int dispdrv_update_databuf(winmgr_win* w);
// The root window (null before winmgr_init).
winmgr_win* winmgr_root();
void winmgr_shell_init();
