// The title bar (see zn_title_label.h): its shared images per colour scheme,
// the clock text by language, the clock's ticks on the toolkit's timeouts,
// and the drawing of the bar, the clock alone, and the add-on-module look.
#include "gui/gui-widget/varesco/src/zn_title_label.h"

#include <FL/fl_draw.H>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/common-debug/q_assert.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/fltk-ext/zn_text.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"

namespace {
// Draws a title bar whose clock refreshes itself without repainting the whole bar. The images are
// shared by the labels and loaded by the constructor for both colour schemes. Show and activate
// events start a repeating timeout, hide and deactivate events stop it; each tick calls update(),
// which formats the text and, if it changed, sets the clock's damage bit so that draw() repaints
// that area alone. The timer has to be enabled before the show event, since start_clock() tests
// the flag only then.
Zn_Pixmap* g_pImgTopBg[2] = {};
Zn_Pixmap* g_pImgTopR[2] = {};
Zn_Pixmap* g_pImgPopupTitleBg[2] = {};
Zn_Pixmap* g_pImgAOMLEFT[2] = {};
Zn_Pixmap* g_pImgAOMRIGHT[2] = {};
Zn_Pixmap* g_pImgIcon[16] = {};
// The order fixes the icon numbers: icon 1 is the first name and icon 8 the last.
const char* const kIconNames[8] = {"phonebook", "ediary", "message", "sound", "conf", "transfer", "myphone", "setting"};

int scheme() { return ZnFl::GuiColorScheme() == FL_GUI_COLOR_SCHEME_ORANGE ? 1 : 0; }
Zn_Pixmap* load(const std::string& p) { return new Zn_Pixmap(const_cast<char*>(p.c_str())); }

// Only empty slots are filled, so later labels reuse the images. The icons of scheme 1 follow the
// eight of scheme 0: scheme 1 with i = 2 goes to slot 10.
void load_shared() {
  for (int s = 0; s < 2; ++s) {
    const std::string v = "/configs/images/gui/gui-widget/varesco/" + std::to_string(s) + "/";
    const std::string a = "/configs/images/korvane/app/aom/" + std::to_string(s) + "/";
    if (!g_pImgTopBg[s]) g_pImgTopBg[s] = load(v + "00_top_bg.bmp");
    if (!g_pImgTopR[s]) g_pImgTopR[s] = load(v + "00_top_right.bmp");
    if (!g_pImgPopupTitleBg[s]) g_pImgPopupTitleBg[s] = load(v + "00_popup_title_bg.bmp");
    if (!g_pImgAOMLEFT[s]) g_pImgAOMLEFT[s] = load(a + "12_AOM_up.bmp");
    if (!g_pImgAOMRIGHT[s]) g_pImgAOMRIGHT[s] = load(a + "12_AOM_down.bmp");
    for (int i = 0; i < 8; ++i)
      if (!g_pImgIcon[s * 8 + i]) g_pImgIcon[s * 8 + i] = load(v + "00_top_icon_" + kIconNames[i] + ".bmp");
  }
}

void draw_clock_text(const char* text, int x, int y, int w, int h, int font, Fl_Color c) {
  fl_font(font, 14);
  fl_color(c);
  zn_draw_text(text, x, y, w, h, FL_ALIGN_RIGHT);
}
}  // namespace

Zn_Title_Label::Zn_Title_Label(int x, int y, int w, int h, char* label)
    : Zn_Ext<Fl_Widget>(x, y, w, h, label), value_(label) {
  widget_type(ZN_TYPE_TITLE_LABEL);
  labeltype(FL_NO_LABEL);
  box(FL_FLAT_BOX);
  type(3);
  color(0);
  labelcolor(7);
  align(FL_ALIGN_LEFT);
  label_user_x(0);
  clear_visible_focus();
  load_shared();
}

// The timeout holds a bare pointer to this label; a tick left pending would run on a deleted
// object.
Zn_Title_Label::~Zn_Title_Label() { ZnFl::remove_timeout(time_label_cb, this); }

void Zn_Title_Label::use_icon_time_label(int icon, char use_time) {
  icon_ = (char)icon;
  use_time_ = use_time;
  timer_enable_ = use_time;
}

void Zn_Title_Label::update(char redraw) {
  uint32_t now = q_os_time();
  QTm t{};
  q_os_localtime(&now, &t);
  // The text has minute precision, so most ticks end here. The test for an empty text lets the
  // first call through even if the time equals the zeroed cache.
  if (t.tm_min == cache_.tm_min && t.tm_hour == cache_.tm_hour && t.tm_mday == cache_.tm_mday &&
      t.tm_mon == cache_.tm_mon && time_text_[0])
    return;
  cache_ = t;
  int month = t.tm_mon + 1;
  // 13 becomes 1 and 23 becomes 11, while 0 and 12 stay as they are.
  int hour = t.tm_hour <= 12 ? t.tm_hour : t.tm_hour - 12;
  char text[sizeof time_text_];
  int lang = ZnFl::language();
  // For 5 March, 14:07, languages 0 and 1 give "3.5 PM 2:07", and languages 2 to 10 give "5.3
  // 2:07" with the day first. Another language asserts and leaves the former text standing.
  if (lang == 0 || lang == 1)
    std::snprintf(text, sizeof text, "%d.%d %s %d:%02d", month, t.tm_mday, t.tm_hour < 12 ? "AM" : "PM", hour, t.tm_min);
  else if (lang >= 2 && lang <= 10)
    std::snprintf(text, sizeof text, "%d.%d  %d:%02d", t.tm_mday, month, hour, t.tm_min);
  else {
    q_assert_text("language");
    return;
  }
  bool changed = std::strcmp(text, time_text_) != 0;
  std::memcpy(time_text_, text, sizeof text);
  // draw() calls with redraw 0, so filling in a missing text does not ask for another drawing from
  // within one.
  if (redraw && changed) damage(ZN_DAMAGE_CLOCK);
}

void Zn_Title_Label::time_label_cb(void* self) {
  auto* t = static_cast<Zn_Title_Label*>(self);
  t->update(1);
  // A timeout fires once, so each tick has to arm the next.
  ZnFl::repeat_timeout(t->interval_, time_label_cb, t);
}

void Zn_Title_Label::start_clock() {
  // The interval goes back to one second at each start, so a value from timeout_interval() holds
  // only if it is set afterwards.
  interval_ = 1.0;
  // Show and activate may both arrive; without the has_timeout() test two chains of ticks would
  // run side by side.
  if (timer_enable_ && !ZnFl::has_timeout(time_label_cb, this)) {
    ZnFl::add_timeout(0.1, time_label_cb, this);
    running_ = 1;
  }
}

void Zn_Title_Label::stop_clock() {
  if (timer_enable_) ZnFl::remove_timeout(time_label_cb, this);
  running_ = 0;
}

int Zn_Title_Label::handle(int event) {
  switch (event) {
    case FL_SHOW:
    case FL_ACTIVATE: start_clock(); break;
    case FL_HIDE:
    case FL_DEACTIVATE: stop_clock(); break;
    case FL_FOCUS:
    case FL_UNFOCUS: return 1;
    default: break;
  }
  return base_handle(event);
}

void Zn_Title_Label::draw() {
  int s = scheme();
  int W = w();
  // The comparison is for equality: with another damage bit set as well, the whole bar is drawn.
  // Type 4 has its clock at another place, so it always takes the full path.
  if (damage() == ZN_DAMAGE_CLOCK && type() != 4) {
    if (!(use_time_ && !popup_)) q_assert_text("use_time_label_ && !popup_");
    // The piece of background wipes out the old digits before the new ones are drawn.
    if (g_pImgTopBg[s]) g_pImgTopBg[s]->draw(W - 121, y(), 119, h());
    draw_clock_text(time_text_, W - 141, y(), 131, h(), 8, 63);
    return;
  }
  if (popup_) {
    if (g_pImgPopupTitleBg[s]) g_pImgPopupTitleBg[s]->draw(x(), y(), W, h());
  } else {
    // The background gives way to the right-hand image by that image's own width; if the image is
    // absent or has no width, the background covers the full bar.
    int rw = g_pImgTopR[s] && g_pImgTopR[s]->width() > 0 ? g_pImgTopR[s]->width() : 0;
    if (g_pImgTopBg[s]) g_pImgTopBg[s]->draw(x(), y(), W - rw, h());
    if (rw) g_pImgTopR[s]->draw(W - rw, y(), rw, h());
  }
  if (icon_ >= 1 && icon_ <= 8) {
    Zn_Pixmap* img = g_pImgIcon[s * 8 + icon_ - 1];
    if (!img || !img->has_image()) q_assert_text("imgIcon");
    else img->draw(0, 0, img->width(), h());
  }
  if (value_) {
    fl_font(labelfont(), labelsize());
    fl_color(labelcolor());
    int off = (align() & FL_ALIGN_LEFT) ? label_user_x() : 0;
    int bx, by, bw;
    if (icon_) {
      bx = x() + off + 43, by = y() + label_user_y(), bw = W - off - 43;
    } else {
      // Type 4 replaces the user's label offset with its own.
      if (type() == 4) off = -135;
      bx = x() + off, by = y() + label_user_y() + 1, bw = W - off;
    }
    // The title's box is narrowed so that the text stays clear of the clock.
    if (use_time_) bw -= 121;
    zn_draw_text(value_, bx, by, bw, h(), align());
  }
  if (use_time_) {
    // The first drawing can come before the first tick, when no text has been formatted yet.
    if (!time_text_[0]) update(0);
    draw_clock_text(time_text_, W - 141, y(), 131, h(), 8, 63);
  }
  if (type() == 4) {
    if (g_pImgAOMLEFT[s]) g_pImgAOMLEFT[s]->draw(7, 15);
    if (g_pImgAOMRIGHT[s]) g_pImgAOMRIGHT[s]->draw(258, 15);
    if (!time_text_[0]) update(0);
    draw_clock_text(time_text_, W - 203, y() + 1, 131, h(), 10, 7);
  }
}
