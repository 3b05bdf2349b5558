// The month calendar (see zn_schedule.h): the grid's layout, its two day
// looks, the day buttons' callback and the calendar's keys.
#include "gui/gui-widget/varesco/src/zn_schedule.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <cstdint>
#include <cstdio>

#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_button.h"
#include "gui/gui-widget/varesco/src/zn_label.h"

namespace {
// Shows one month as a grid of 42 buttons that are laid out again whenever the date changes. The
// date itself lives in the Zn_Date base; update() reads it and decides which buttons are visible,
// what they say and which drawer paints them. Keys move the date and then call update(), while a
// click goes through day_button_cb(). Both ways of choosing a day end in the calendar's callback
// with the day number as its argument.
constexpr int kCellW = 27, kCellH = 20;
constexpr Fl_Color kDayColour = 60, kDayText = 59, kSundayText = 100, kFrame = 99;
constexpr int kSoftL1 = 0xF911, kSoftR1 = 0xFF31, kEnter = 0xF806, kMenu = 0xF807;
constexpr int kFirstWeekdayString = 646;  // Sunday .. Saturday: 646 .. 652

// English and Korean weeks start on Sunday, the others on Monday.
bool week_starts_sunday() { return ZnFl::language() <= 1; }

void draw_day_label(Zn_Button* b) {
  if (!b->label()) return;
  fl_font(b->labelfont(), b->labelsize());
  fl_color(b->labelcolor());
  fl_draw(b->label(), b->x() - 2, b->y(), b->w() + 4, b->h(), FL_ALIGN_CENTER);
}
}  // namespace

// With a Monday start, Monday (1) maps to column 0 and Sunday (0) to column 6.
int Zn_Schedule_Base::column_of(int weekday) { return week_starts_sunday() ? weekday : (weekday + 6) % 7; }

Zn_Schedule_Base::Zn_Schedule_Base(int x, int y, int w, int h, const char* label)
    : Zn_Group_Base(x, y, w, h, label), Zn_Date() {
  box(FL_FLAT_BOX);
  for (int i = 0; i < kButtons; ++i) {
    // Button 9 lands in column 2 of row 1, at x + 54, y + 20. FLTK adds new widgets to the group
    // still open, so the buttons become children of the calendar and are deleted with it.
    Zn_Button* b = new Zn_Button(x + kCellW * (i % 7), y + kCellH * (i / 7), kCellW, kCellH);
    b->box(FL_FLAT_BOX);
    b->color(7);
    b->labelcolor(0);
    b->focus_labelcolor(7);
    b->labelfont(8);
    b->align(0);
    b->label_user_x(0);
    b->callback(day_button_cb, this);
    buttons_[i] = b;
  }
  // The buttons' labels point into these texts, which therefore have to live as long as the
  // calendar.
  for (int d = 0; d < 32; ++d) snprintf(day_texts_[d], sizeof day_texts_[d], "%d", d);
}

void Zn_Schedule_Base::update() {
  int y = year(), m = month();
  int first = column_of(day_of_week(y, m, 1));
  // A 30-day month whose first day falls in column 3 uses buttons 3 to 32; the others are hidden.
  int n = days_in_month(m, leap_year(y));
  if (n < 0) n = 0;  // a month outside 1..12 shows an empty grid
  for (int i = 0; i < kButtons; ++i)
    if (i < first || i >= first + n) buttons_[i]->hide();
  for (int d = 1; d <= n; ++d) {
    Zn_Button* b = buttons_[first + d - 1];
    b->label(day_texts_[d]);
    b->box(FL_FLAT_BOX);
    if (d == day()) {
      b->owner_drawer(focus_drawer);
    } else {
      // The drawer is set again at each update because the same button stands for another day once
      // the month changes.
      b->owner_drawer(plain_drawer);
      b->color(kDayColour);
      b->labelcolor(day_of_week(y, m, d) == 0 ? kSundayText : kDayText);
    }
    b->show();
  }
  redraw();
  current_day_ = day();
}

Zn_Button* Zn_Schedule_Base::today_button() {
  // A default-constructed Zn_Date stands for today and is compared with the shown year and month.
  Zn_Date now;
  if (now.year() != year() || now.month() != month()) return nullptr;
  return day_button(now.day());
}

Zn_Button* Zn_Schedule_Base::day_button(int n) {
  int len = days_in_month(month(), leap_year(year()));
  if (n < 1 || n > len) return nullptr;
  // This offset has to match the one update() uses, or callers would get the button of another
  // day.
  return buttons_[column_of(day_of_week(year(), month(), 1)) + n - 1];
}

void Zn_Schedule_Base::plain_drawer(Zn_Button* b) { draw_day_label(b); }

void Zn_Schedule_Base::focus_drawer(Zn_Button* b) {
  int X = b->x() + 2, W = b->w() - 4, y = b->y(), h = b->h();
  fl_color(kFrame);
  fl_rect(X, y, W, h);
  fl_rect(X + 1, y + 1, W - 2, h - 2);
  fl_color(kDayColour);
  fl_rect(X + 2, y + 2, W - 4, h - 4);
  fl_point(X, y);
  fl_point(X + W - 1, y);
  fl_point(X, y + h - 1);
  fl_point(X + W - 1, y + h - 1);
  // These four strips paint over the middle of each side, so that the frame remains only near the
  // corners. On a 27-pixel button W is 23 and the gap along the top is 9 pixels wide.
  fl_draw_box(FL_FLAT_BOX, X + 7, y, W - 14, 2, kDayColour);
  fl_draw_box(FL_FLAT_BOX, X, y + 7, 2, h - 14, kDayColour);
  fl_draw_box(FL_FLAT_BOX, X + W - 2, y + 7, 2, h - 14, kDayColour);
  fl_draw_box(FL_FLAT_BOX, X + 7, y + h - 2, W - 14, 2, kDayColour);
  draw_day_label(b);
}

void Zn_Schedule_Base::day_button_cb(Fl_Widget* w, void* calendar) {
  auto* cal = static_cast<Zn_Schedule_Base*>(calendar);
  int len = cal->days_in_month();
  int chosen = 0;
  for (int d = 1; d <= len; ++d) {
    Zn_Button* b = cal->day_button(d);
    // Every day loses its highlight before the clicked one gets the selection colour below; the
    // other order would wipe it out again.
    b->color(cal->color());
    b->labelcolor(cal->labelcolor());
    if (b == w) chosen = d;
  }
  if (!chosen) return;
  // The full calendar also records the selection, while the plain base only moves its date.
  if (auto* s = dynamic_cast<Zn_Schedule*>(cal)) s->selected_day(chosen);
  else cal->day(chosen);
  w->color(w->selection_color());
  cal->redraw();
  cal->do_callback(cal, (void*)(intptr_t)chosen);
}

// The grid starts 65 pixels below y, which leaves room for the weekday row at y + 43 with its
// height of 22.
Zn_Schedule::Zn_Schedule(int x, int y, int w, int h, const char* label)
    : Zn_Schedule_Base(x, y + 65, w, h, label) {
  widget_type(ZN_TYPE_SCHEDULE);
  color(60);
  month_label_ = new Zn_Label(271, 48, 32, 32);
  month_label_->labelfont(13);
  month_label_->align(FL_ALIGN_LEFT);
  month_label_->color(60);
  month_label_->label_user_x(0);
  year_label_ = new Zn_Label(222, 61, 43, 21);
  year_label_->labelfont(10);
  year_label_->align(FL_ALIGN_LEFT);
  year_label_->color(60);
  bool sunday_first = week_starts_sunday();
  for (int i = 0; i < 7; ++i) {
    Fl_Box* b = new Zn_Box_Base(x + kCellW * i, y + 43, 31, 22);
    b->box(FL_FLAT_BOX);
    b->color(83);
    b->labelcolor(77);
    b->align(0);
    b->labelfont(8);
    // With a Monday start, box 0 is weekday 1 and takes string 647, and box 6 is weekday 0 with
    // string 646. This order must agree with column_of().
    int weekday = sunday_first ? i : (i + 1) % 7;
    weekday_names_[i] = const_cast<char*>(_q_strs_get(kFirstWeekdayString + weekday));
    b->label(weekday_names_[i]);
    if (weekday == 0) b->labelcolor(kSundayText);
    weekday_boxes_[i] = b;
  }
  // Has to follow the creation of both labels, since update() writes to them.
  update();
  // Closes the group, so that widgets created later do not become children of the calendar.
  end();
}

void Zn_Schedule::update() {
  Zn_Schedule_Base::update();
  snprintf(year_text_, sizeof year_text_, "%d", year());
  snprintf(month_text_, sizeof month_text_, (month() >= 1 && month() <= 9) ? "0%d" : "%d", month());
  // The label keeps the pointer and does not copy the text, which is why the buffers are members
  // and not locals.
  year_label_->value(year_text_);
  month_label_->value(month_text_);
  year_label_->redraw();
  month_label_->redraw();
  redraw();
}

void Zn_Schedule::next_month() {
  // The qualified name reaches the date's own method; an unqualified call would recurse.
  Zn_Date::next_month();
  update();
}
void Zn_Schedule::previous_month() {
  Zn_Date::previous_month();
  update();
}
void Zn_Schedule::next_year() {
  Zn_Date::next_year();
  update();
}
void Zn_Schedule::previous_year() {
  Zn_Date::previous_year();
  update();
}

void Zn_Schedule::selected_day(int d) {
  selected_day_ = d;
  // Zero clears the selection and leaves the shown date alone.
  if (d) day(d);
}

void Zn_Schedule::draw() {
  if (damage() & FL_DAMAGE_ALL) {
    fl_draw_box(box(), x(), y(), w() + 1, h(), color());
    draw_children();
  } else {
    // Without full damage the background is not repainted; each child is merely given the chance
    // to redraw itself.
    for (int i = 0; i < children(); ++i) update_child(*child(i));
  }
}

void Zn_Schedule::step_days(int step) {
  // The starting date is kept because moving to another month changes the date that the formulas
  // below need.
  int Y = year(), M = month(), D = day();
  if (valid(Y, M, D + step)) {
    day(D + step);
  } else if (step < 0) {
    Zn_Date::previous_month();
    // Seven days back from 3 March in a common year: 3 - 7 + 28 gives 24 February.
    set_date(year(), month(), D + step + days_in_month(month(), leap_year(year())));
  } else {
    int L = days_in_month(M, leap_year(Y));
    Zn_Date::next_month();
    // L is the length of the month being left: 28 January plus 7 gives 28 + 7 - 31 = 4 February.
    set_date(year(), month(), D + step - L);
  }
  redraw();
  update();
}

int Zn_Schedule::handle(int event) {
  if (event == FL_FOCUS || event == FL_UNFOCUS) {
    redraw();
    do_event_callback(event);
    return 1;
  }
  if (event != FL_KEYBOARD) {
    do_event_callback(event);
    return Zn_Schedule_Base::handle(event);
  }
  // Key handling is off by default; returning 0 reports the key as unused.
  if (!key_handling_) return 0;
  int key = Fl::event_key();
  switch (key) {
    case ZN_KEY_LEFT: case FL_Left: step_days(-1); break;
    case ZN_KEY_RIGHT: case FL_Right: step_days(1); break;
    case ZN_KEY_UP: case FL_Up: step_days(-7); break;
    case ZN_KEY_DOWN: case FL_Down: step_days(7); break;
    case kSoftL1: previous_month(); break;
    case kSoftR1: next_month(); break;
    case kEnter:
    case kMenu:
      selected_day_ = day();
      do_callback(this, (void*)(intptr_t)day());
      break;
    default:
      return Zn_Schedule_Base::handle(event);
  }
  // For keys the event callback runs after the action and so sees the new date; other events reach
  // it before they are handled.
  do_event_callback(event);
  return 1;
}
