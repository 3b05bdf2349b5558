// The on-screen picture of a programmable line key: a bar with the key's
// number, its label and an LED lamp, steady or blinking. All blinking keys
// blink in step on one shared timer whose phases come from a class-wide
// cadence of {off, on} pairs in whole seconds. The add-on-module screen, the
// call window's key panel and the speed-dial window build grids of them.
#pragma once
#include "gui/gui-widget/varesco/src/zn_button.h"

struct tagQDlist;

class Zn_AOM_Button : public Zn_Button {
 public:
  static constexpr int kCadencePairs = 10;
  Zn_AOM_Button(int x, int y, int w, int h, char* label, int number);
  ~Zn_AOM_Button() override;

  void set_led(int on) { led_set_ = on; }
  int led() const { return led_set_; }
  void led_state(int on) { led_state_ = on; }
  int led_state() const { return led_state_; }
  void blink_led_enable(int on);
  int blink_led_enable() const { return blink_enable_; }
  int blink_registered() const { return registered_; }
  void set_aom_enble(int v);
  int aom_enable() const { return aom_enable_; }
  void set_noimage_style(int s) { noimage_ = s; }
  void focus_indication_style(int s) { focus_style_ = s; }
  const char* number_text() const { return number_; }
  // Whether the lamp is lit now (blinking keys follow the shared phase).
  int lit() const;

  // The class-wide cadence: n pairs {off, on} (1..10, clamped).
  static void set_copy_led_cad(const int* pairs, int n);
  static int led_cad_index() { return cad_index_; }
  static void grp_blink_state(int s) { grp_blink_state_ = s; }
  static int grp_blink_state() { return grp_blink_state_; }
  static int blink_count() { return numtimeouts_; }
  // The shared blink list: 1 entered / left, 0 already in / not found.
  static int add_timeout(double interval, void (*cb)(void*), void* arg);
  static int remove_timeout(void (*cb)(void*), void* arg);
  static void create_timeout(Zn_AOM_Button* b, void*);
  static void destroy_timeout(Zn_AOM_Button* b, void*);
  // The length in seconds of the phase just begun.
  static double led_next_interval();

  void draw() override;
  int handle(int event) override;

 private:
  static void blink_tick(void*);
  static void redraw_cb(void* self);
  static void load_images();

  int led_set_ = 0;
  int led_state_ = 1;
  int registered_ = 0;
  int blink_enable_ = 0;
  int aom_enable_ = 1;
  char number_[4] = {};
  int focus_style_ = 1;
  int noimage_ = 0;

  static int cad_array_[kCadencePairs][2];
  static int cad_num_;
  static int cad_index_;
  static int numtimeouts_;
  static tagQDlist* timeout_lists_;
  static int grp_blink_state_;
};
