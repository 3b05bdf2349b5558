// The preview of the user-picture faces' looks (see app_user_define_view.h).
// It always shows the time in 12-hour form with its am/pm mark, the colon,
// and the transfer and message icons as samples.
#include "app/xol-app-idle/app_user_define_view.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include "app/xol-app-main/xol_app.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/fltk-ext/zn_text.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"

namespace {
const int kNameIds[AppUserDefineCalendarView::kNames] = {610, 611, 605, 636, 637};
constexpr int kLooks = 3;   // the values the keys step through
// The slots of the sample icons: transfer and message.
constexpr int kTransferSlot = 0, kSmsSlot = 1;
}  // namespace

AppUserDefineCalendarView::AppUserDefineCalendarView(int picture_index)
    : Zn_Ext<Fl_Widget>(0, 0, 320, 240, nullptr) {
  _QApp* app = q_app_get_handle();
  value_ = app ? app->font_color : 0;
  picture_index_ = picture_index;
  time_ = jw_local_now();
  char path[96];
  // index 1 and 2 the second and third picture, any other the first
  user_define_picture_path(picture_index == 1 ? 6 : picture_index == 2 ? 7 : 5, path, sizeof path);
  art_ = new UserDefineArt(path, true);
  bar_ = jw_load("/configs/images/korvane/app/myphone/set_bar.bmp");
  for (int i = 0; i < kNames; ++i) names_[i] = _q_strs_get(kNameIds[i]);
  font_set_color();
}

AppUserDefineCalendarView::~AppUserDefineCalendarView() {
  delete art_;
  delete bar_;
}

void AppUserDefineCalendarView::font_set_color() { colors_ = user_define_colors(user_define_font_value(value_)); }

const char* AppUserDefineCalendarView::value_name() const {
  // a stored value outside the five has no name
  return value_ >= 0 && value_ < kNames && names_[value_] ? names_[value_] : "";
}

int AppUserDefineCalendarView::handle(int event) {
  // the preview is the one thing of its window the keys are for
  if (event == FL_SHOW && !Fl::focus()) take_focus();
  if (event == FL_FOCUS) {
    Zn_Ext<Fl_Widget>::handle(event);
    return 1;
  }
  if (event == FL_KEYBOARD) {
    int key = Fl::event_key();
    if (key == ZN_KEY_LEFT || key == ZN_KEY_RIGHT) {
      if (key == ZN_KEY_LEFT) value_ = value_ <= 0 || value_ >= kLooks ? kLooks - 1 : value_ - 1;
      else value_ = value_ >= kLooks - 1 || value_ < 0 ? 0 : value_ + 1;
      font_set_color();
      redraw();
    }
  }
  return Zn_Ext<Fl_Widget>::handle(event);
}

void AppUserDefineCalendarView::draw() {
  art_->draw_picture();
  if (value_ == 0 || value_ == 1) {
    // the calendar look, always in 12-hour form with the colon shown
    _QApp* app = q_app_get_handle();
    const char* alias = app && app->alias ? app->alias : "";
    art_->draw_calendar_alias(alias, colors_, 60);
    if (Zn_Pixmap* p = art_->icon(kTransferSlot)) p->draw(288, 6);
    if (Zn_Pixmap* p = art_->icon(kSmsSlot)) p->draw(261, 6);
    art_->draw_calendar_date(time_, colors_, 115);
    art_->draw_calendar_time(time_, colors_, JW_CLOCK_12H);
    art_->draw_calendar_colon(1, colors_);
    art_->draw_calendar_grid(time_, colors_);
  } else {
    _QApp* app = q_app_get_handle();
    Draw_Dimmed(0, 0, 320, 50);
    art_->draw_compact_alias(app && app->alias ? app->alias : "");
    art_->draw_compact_date(time_);
    art_->draw_compact_colon(1);
    if (Zn_Pixmap* p = art_->icon(kTransferSlot)) p->draw(288, 5);
    if (Zn_Pixmap* p = art_->icon(kSmsSlot)) p->draw(261, 5);
    art_->draw_compact_time(time_, JW_CLOCK_12H);
  }
  bar_->draw(93, 210);
  if (value_ >= 0) {
    fl_font(10, 14);
    fl_color(4);
    zn_draw_text(value_name(), 93, 212, 144, 20, FL_ALIGN_CENTER);
  }
}
