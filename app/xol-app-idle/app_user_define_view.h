// The preview in which the user chooses the look of the user-picture idle
// faces for one of the three pictures: the picture with a still image of
// the chosen look, built from the time the preview was opened, and a
// selector bar with the name of the choice; Left and Right step through the
// three looks. The window that hosts it reads the choice back.
#pragma once
#include <FL/Fl_Widget.H>

#include "app/xol-app-idle/app_user_define.h"
#include "gui/gui-widget/fltk-ext/zn_ext.h"
#include "sal/sal-sal/sal-common/q_os_time.h"

class AppUserDefineCalendarView : public Zn_Ext<Fl_Widget> {
 public:
  // The names of the five font values: strings 610, 611, 605, 636, 637.
  static constexpr int kNames = 5;
  explicit AppUserDefineCalendarView(int picture_index);
  ~AppUserDefineCalendarView() override;
  // 0 light calendar look, 1 dark calendar look, 2 compact look.
  int get_value() const { return value_; }
  int get_Param() const { return picture_index_; }
  void font_set_color();
  void draw() override;
  int handle(int event) override;
  // The name the selector bar shows (empty for a value without one).
  const char* value_name() const;
  const QTm& time() const { return time_; }

 private:
  int value_ = 0;
  int picture_index_ = 0;
  QTm time_{};
  UserDefineArt* art_ = nullptr;
  Zn_Pixmap* bar_ = nullptr;
  UserDefineColors colors_{};
  const char* names_[kNames] = {};
};
