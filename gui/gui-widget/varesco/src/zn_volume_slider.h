// The level bar of the volume and brightness pop-ups: a row of 8 or 16
// level images between a minus and a plus arrow, changed with the arrow and
// volume keys; with mute allowed it goes down to 0 and then shows the mute
// mark of the current colour scheme.
#pragma once
#include <FL/Fl_Widget.H>

#include "gui/gui-widget/fltk-ext/zn_ext.h"

class Zn_Pixmap;
class Jw_Zn_Pixmap;

class Volume_Slider : public Zn_Ext<Fl_Widget> {
 public:
  // At 27, 54, 238 x 84, style 1; the label is not drawn.
  explicit Volume_Slider(char* label = nullptr);
  // At the given place; it does not take the focus.
  Volume_Slider(int x, int y, int w, int h, int style, char* label = nullptr);

  void draw() override;
  int handle(int event) override;

  // 8 or 16 levels (chooses the images again).
  void max_level(int levels);
  int max_level() const { return max_level_; }
  // Non-zero switches to the brightness images.
  void set_brightness_value(unsigned char v);
  void set_value(int v) { value_ = v; }
  int get_value() const { return value_; }
  int previous_value() const { return previous_; }
  void mute_enabled(int on) { mute_ = on; }
  void volume_key_enable(int on) { volume_keys_ = on; }
  int volume_key_enable() const { return volume_keys_; }
  void menu_key_enable(int on) { menu_key_ = on; }
  int menu_key_enable() const { return menu_key_; }
  void set_callback_enable(int on) { callback_enable_ = on; }
  void set_arrow_start_x(int x) { arrow_x_ = x; }
  void set_progress_start_x(int x) { progress_x_ = x; }
  void set_increments_x(int x) { increments_x_ = x; }
  int style() const { return style_; }
  // The level images in use: 8 or 16 of them (0 before the first slider's images).
  int image_count() const { return image_count_; }

  // The class's images by /configs path (for the tests).
  static const char* const kArrowMinus;
  static const char* const kArrowPlus;

 private:
  void setup();
  void choose_images();
  static void load_images();

  int callback_enable_ = 0;
  int value_ = 0;
  int previous_ = 0;
  int volume_keys_ = 1;
  int menu_key_ = 0;
  int mute_ = 0;
  int style_ = 1;
  int arrow_x_ = 0, progress_x_ = 0, increments_x_ = 0;
  int max_level_ = 0;
  unsigned char brightness_ = 0;
  Zn_Pixmap** images_ = nullptr;
  int image_count_ = 0;

  static Zn_Pixmap* imgArrowLeft_;
  static Zn_Pixmap* imgArrowRight_;
  static Jw_Zn_Pixmap* mute_image;
  static Zn_Pixmap* imgSound8_[8];
  static Zn_Pixmap* imgSound16_[16];
  static Zn_Pixmap* imgBright8_[8];
};
