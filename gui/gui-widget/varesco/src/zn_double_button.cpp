// The two-string row (see zn_double_button.h): badge or status icon, number,
// item text and check mark, drawn in the colours of the focus and the
// images of the current colour scheme.
#include "gui/gui-widget/varesco/src/zn_double_button.h"

#include <FL/fl_draw.H>

#include <string>

#include "common/common-debug/q_assert.h"
#include "gui/gui-widget/fltk-ext/zn_boxtypes.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/fltk-ext/zn_text.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"

namespace {
// The first index of the paired images is the result of scheme().
Zn_Pixmap* g_pImgFirstBtn[2] = {nullptr, nullptr};
Zn_Pixmap* g_pImgFirstBtnOn[2] = {nullptr, nullptr};
Zn_Pixmap* g_pImgCheck = nullptr;
Zn_Pixmap* g_pImgUnCheck = nullptr;
Zn_Pixmap* g_pImgStatBtn[2][9] = {};

// The order defines the status icon numbers: icon 1 is "transfer", icon 9 is "alarm2". A change
// here changes what callers' numbers show.
const char* const img_path[9] = {"transfer", "nocall", "absentMsg", "inMsg", "sms",
                                 "lock",     "morningcall", "alarm1", "alarm2"};

// The result is both an array index and the name of the image folder, so it must stay 0 or 1.
int scheme() { return ZnFl::GuiColorScheme() == FL_GUI_COLOR_SCHEME_ORANGE ? 1 : 0; }

Zn_Pixmap* load(const std::string& path) { return new Zn_Pixmap(const_cast<char*>(path.c_str())); }

// Both schemes are loaded at once, so a later scheme change only needs another index in draw(),
// not another load.
void load_shared() {
  // g_pImgCheck marks the whole set as loaded; it is assigned after the loop that fills the other
  // arrays.
  if (g_pImgCheck) return;
  const std::string base = "/configs/images/gui/gui-widget/varesco/";
  for (int s = 0; s < 2; ++s) {
    std::string d = base + std::to_string(s) + "/";
    g_pImgFirstBtn[s] = load(d + "00_number.bmp");
    g_pImgFirstBtnOn[s] = load(d + "00_number_select.bmp");
    for (int i = 0; i < 9; ++i)
      g_pImgStatBtn[s][i] = load("/configs/images/korvane/app/idle01/" + std::to_string(s) + "/07_icon_" +
                                 img_path[i] + ".bmp");
  }
  g_pImgCheck = load(base + "00_check_select.bmp");
  g_pImgUnCheck = load(base + "00_check_unselect.bmp");
}
}  // namespace

// The first string also goes to the base as its label, but draw() here does not call the base
// drawing, so it is not painted twice. The first column starts as half the width.
Zn_Double_Button::Zn_Double_Button(int x, int y, int w, int h, char* first, char* second, int status_icon)
    : Zn_Button(x, y, w, h, first), first_w_(w / 2), first_(first), second_(second), status_icon_(status_icon) {
  widget_type(ZN_TYPE_DOUBLE_BUTTON);
  box(FL_FLAT_BOX);
  label_user_x(4);
  load_shared();
}

void Zn_Double_Button::draw() {
  if (type() == ZN_HIDDEN_BUTTON) return;
  // The scheme is read on every draw, so a repaint is enough to show a new one.
  int s = scheme();
  bool f = focused();
  int badge = 5;
  // The check mark starts 4 pixels in, so adding 9 to its width leaves a 5 pixel gap: a 20 pixel
  // mark puts the badge at 29. Without a usable mark the offset is 9.
  if (check_use_) badge = (g_pImgCheck && g_pImgCheck->width() > 0 ? g_pImgCheck->width() : 0) + 9;
  Fl_Color box_c = f ? focus_color() : color();
  Fl_Color text_c = f ? focus_labelcolor() : labelcolor();
  Fl_Color num_c = f ? FL_WHITE : FL_BLACK;
  // A rounded side replaces the row's own box type; otherwise box() applies.
  Fl_Boxtype b = get_round() == ZN_BUTTON_ROUND_LEFT    ? ZN_LEFT_BORDER_BOX
                 : get_round() == ZN_BUTTON_ROUND_RIGHT ? ZN_RIGHT_BORDER_BOX
                                                         : box();
  draw_box(b, x(), y(), w(), h(), box_c);
  if (get_round() >= 1 && get_round() <= 3) {
    fl_color(text_c);
    fl_line(x() + first_w_, y(), x() + first_w_, y() + h() - 1);
  }
  Zn_Pixmap* img = nullptr;
  // Icon 0 is the badge that the number is written on, with its own picture for the focus. Numbers
  // 1 to 9 pick a status icon, which looks the same with and without focus; other values show no
  // picture.
  if (status_icon_ == 0) img = f ? g_pImgFirstBtnOn[s] : g_pImgFirstBtn[s];
  else if (status_icon_ >= 1 && status_icon_ <= 9) img = g_pImgStatBtn[s][status_icon_ - 1];
  if (img && img->has_image()) img->draw(x() + badge, y() + 4);
  if (first_) {
    fl_font(first_font_, labelsize());
    // With check marks in use the number takes the colour of the item text; otherwise it is white
    // with the focus and black without.
    fl_color(check_use_ ? text_c : num_c);
    if (status_icon_ == 0) zn_draw_text(first_, x() + badge, y() + label_user_y(), first_w_, h(), first_align_);
    else zn_draw_text(first_, 43, y() + label_user_y(), first_w_, h(), first_align_);
  }
  if (second_) {
    // The second text begins after the badge offset and first column and takes the rest of the
    // row. In a 200 pixel row without check mark, off is 5 + 100 + 4 = 109 plus space_, and the
    // width shrinks by the same amount.
    int off = badge + first_w_ + space_ + label_user_x();
    fl_font(second_font_, labelsize());
    fl_color(text_c);
    zn_draw_text(second_, x() + off, y() + label_user_y(), w() - off, h(), second_align_);
  }
  if (check_use_) {
    // The mark shows selected_, which is separate from the focus, so a row can be checked without
    // being focused.
    Zn_Pixmap* m = selected_ ? g_pImgCheck : g_pImgUnCheck;
    if (m && m->has_image()) m->draw(x() + 4, y() + 4);
  }
}

int Zn_Double_Button::handle(int event) {
  // The row is expected to sit inside a group; the assertion call comes before the event is passed
  // on, and all key and focus behaviour is the base button's.
  if (!parent()) q_assert_text("p");
  return Zn_Button::handle(event);
}
