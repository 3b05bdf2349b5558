// The volume slider (see zn_volume_slider.h). Its images are the class's:
// loaded by the first slider made and kept for the whole run.
#include "gui/gui-widget/varesco/src/zn_volume_slider.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <cstdio>
#include <string>

#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"

namespace {
// Keeps a level, changes it by keys and draws it as a row of bars. max_level() and
// set_brightness_value() each select the image set again through choose_images(), and draw() takes
// as many images from that set as the level says. handle() moves the level within its limits and
// reports each press of a level key through the callback. The owner has to call max_level() first:
// setup() leaves the maximum at 0, and the up keys then cannot raise the level.
constexpr int kKeyLeft = 0xF800, kKeyRight = 0xF801, kKeyUp = 0xF802, kKeyDown = 0xF803;
constexpr int kKeyVolUp = 0xF804, kKeyVolDown = 0xF805;
constexpr Fl_Color kFace = 61;   // the slider's ground
constexpr Fl_Color kEdge = 65;   // the line along its bottom
constexpr int kWidgetType = 8;
constexpr uint16_t kWhen = 8;

const char kVaresco[] = "/configs/images/gui/gui-widget/varesco/";

Zn_Pixmap* load(const std::string& path) { return new Zn_Pixmap(const_cast<char*>(path.c_str())); }

// The number gets at least two digits: "00_soundbar8_" with 3 gives "00_soundbar8_03.bmp".
std::string numbered(const std::string& stem, int i) {
  char n[8];
  std::snprintf(n, sizeof n, "%02d", i);
  return stem + n + ".bmp";
}
}  // namespace

const char* const Volume_Slider::kArrowMinus = "/configs/images/gui/gui-widget/varesco/00_arrow_minus.bmp";
const char* const Volume_Slider::kArrowPlus = "/configs/images/gui/gui-widget/varesco/00_arrow_plus.bmp";
Zn_Pixmap* Volume_Slider::imgArrowLeft_ = nullptr;
Zn_Pixmap* Volume_Slider::imgArrowRight_ = nullptr;
Jw_Zn_Pixmap* Volume_Slider::mute_image = nullptr;
Zn_Pixmap* Volume_Slider::imgSound8_[8];
Zn_Pixmap* Volume_Slider::imgSound16_[16];
Zn_Pixmap* Volume_Slider::imgBright8_[8];

Volume_Slider::Volume_Slider(char* label) : Zn_Ext<Fl_Widget>(27, 54, 238, 84, label) {
  style_ = 1;
  setup();
}

Volume_Slider::Volume_Slider(int x, int y, int w, int h, int style, char* label)
    : Zn_Ext<Fl_Widget>(x, y, w, h, label) {
  style_ = style;
  clear_visible_focus();
  if (style) {
    arrow_x_ = 14;
    progress_x_ = 35;
    increments_x_ = 25;
  } else {
    arrow_x_ = 22;
    progress_x_ = 46;
    increments_x_ = 28;
  }
  setup();
}

// Both constructors end here. With the maximum at 0 and brightness off, the set of 16 sound images
// is in use until the owner chooses otherwise.
void Volume_Slider::setup() {
  widget_type(kWidgetType);
  Zn_WidgetExt::when(kWhen);
  volume_keys_ = 1;
  menu_key_ = 0;
  mute_ = 0;
  brightness_ = 0;
  value_ = previous_ = 0;
  max_level_ = 0;
  load_images();
  choose_images();
}

void Volume_Slider::load_images() {
  // The left arrow stands for the whole set: once it exists, the other images are taken as loaded.
  if (imgArrowLeft_) return;
  imgArrowLeft_ = load(kArrowMinus);
  imgArrowRight_ = load(kArrowPlus);
  // These paths are static so that they outlive this call, as the shared mute image does.
  static char mute0[] = "/configs/images/gui/gui-widget/varesco/0/00_sound_no.bmp";
  static char mute1[] = "/configs/images/gui/gui-widget/varesco/1/00_sound_no.bmp";
  mute_image = new Jw_Zn_Pixmap(mute0, mute1);
  for (int i = 0; i < 8; ++i) imgSound8_[i] = load(numbered(std::string(kVaresco) + "00_soundbar8_", i + 1));
  for (int i = 0; i < 16; ++i) imgSound16_[i] = load(numbered(std::string(kVaresco) + "00_soundbar16_", i + 1));
  for (int i = 0; i < 8; ++i)
    imgBright8_[i] = load(numbered("/configs/images/korvane/app/myphone/07_brightness_", i + 1));
}

void Volume_Slider::choose_images() {
  // Brightness wins over the number of levels. Without it, only a maximum of exactly 8 selects the
  // short set; other values get the 16 images.
  if (brightness_) {
    images_ = imgBright8_;
    image_count_ = 8;
  } else if (max_level_ == 8) {
    images_ = imgSound8_;
    image_count_ = 8;
  } else {
    images_ = imgSound16_;
    image_count_ = 16;
  }
}

void Volume_Slider::max_level(int levels) {
  max_level_ = levels;
  choose_images();
}

void Volume_Slider::set_brightness_value(unsigned char v) {
  brightness_ = v;
  choose_images();
}

void Volume_Slider::draw() {
  fl_draw_box(FL_FLAT_BOX, x(), y(), w(), h(), kFace);
  imgArrowLeft_->draw(x() + 4, y() + 59);
  imgArrowRight_->draw(x() + w() - 23, y() + 59);
  fl_color(kEdge);
  fl_line(x(), y() + h(), x() + w(), y() + h());
  // never more bars than the set in use holds
  int shown = value_ > image_count_ ? image_count_ : value_;
  for (int i = 0; i < shown; ++i) {
    // Eight bars stand 22 pixels apart, so i = 3 is at x() + 98. Otherwise the step is 10 with 2
    // more after each pair: i = 5 is at x() + 32 + 50 + 4 = x() + 86.
    int at = max_level_ == 8 ? x() + 32 + 22 * i : x() + 32 + 10 * i + 2 * (i / 2);
    images_[i]->draw(at, y());
  }
  if (value_ == 0) {
    mute_image->load();
    mute_image->draw(x() + w() / 2 - 11, y() + 59);
  }
  // previous_value() thus tells the level last drawn, not the one last set.
  previous_ = value_;
}

int Volume_Slider::handle(int event) {
  do_event_callback(event);
  if (event == FL_ENTER || event == FL_LEAVE) return 1;
  if (event == FL_KEYBOARD) {
    int key = Fl::event_key();
    // Left and Right always change the level; Up, Down and the volume keys do so only while the
    // volume keys are enabled.
    bool down = (volume_keys_ && (key == kKeyVolDown || key == kKeyDown)) || key == kKeyLeft;
    bool up = (volume_keys_ && (key == kKeyVolUp || key == kKeyUp)) || key == kKeyRight;
    if (down) {
      int v = value_ - 1;
      // The floor is 0 with mute allowed and 1 without. At level 1 without mute, v falls to 0, is
      // put back to 1 and nothing is redrawn.
      if (v < 1) v = mute_ ? 0 : 1;
      if (v != value_) {
        value_ = v;
        redraw();
      }
      do_callback();
      return 1;
    }
    if (up) {
      // At the maximum the level stays, but the callback below still runs and the key counts as
      // used.
      if (value_ + 1 <= max_level_) {
        ++value_;
        redraw();
      }
      do_callback();
      return 1;
    }
  }
  return base_handle(event);
}
