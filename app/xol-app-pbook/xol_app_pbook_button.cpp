// The phonebook's row button (see xol_app_pbook_button.h).
#include "app/xol-app-pbook/xol_app_pbook_button.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <string>

#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"

namespace {
// Draws a phonebook row with its number icons and lets Left and Right move between those present.
// set_icon marks the icons and picks the current one, draw paints them with the current one
// highlighted while the row has the focus, and handle moves it and reports the move through the
// focus event callback. The pictures are shared by the rows through a cache per colour scheme.
constexpr int kIconKinds = 9;
const char* const kIconNames[kIconKinds] = {"home", "phone", "office", "etc", "fax", "email", "group", "memo", "name"};
Zn_Pixmap* g_icons[2][kIconKinds] = {};
constexpr Fl_Color kCurrentIconGround = 81;
constexpr int kHighlightW = 25, kHighlightH = 23;
}  // namespace

const int Zn_Pbook_Button::s_x_pos[Q_PBOOK_ICONS] = {153, 183, 213, 243, 273};

std::string q_app_pbook_icon_path(int index) {
  if (index < 0 || index >= kIconKinds) return std::string();
  const int scheme = ZnFl::GuiColorScheme() ? 1 : 0;
  return "/configs/images/korvane/app/pbook/" + std::to_string(scheme) + "/04_phonebook_" + kIconNames[index] + ".bmp";
}

Zn_Pixmap* q_app_pbook_icon(int index) {
  if (index < 0 || index >= kIconKinds) return nullptr;
  // The scheme is looked up at each call, so after a change of scheme the other half of the cache
  // is used and filled on demand.
  Zn_Pixmap*& p = g_icons[ZnFl::GuiColorScheme() ? 1 : 0][index];
  if (!p) p = new Zn_Pixmap(const_cast<char*>(q_app_pbook_icon_path(index).c_str()));
  return p;
}

Zn_Pbook_Button::Zn_Pbook_Button(int x, int y, int w, int h, char* label) : Zn_Button(x, y, w, h, label) {
  label_user_x(9);
}

void Zn_Pbook_Button::set_icon(int index, int on) {
  if (index < 0 || index >= Q_PBOOK_ICONS) return;
  present_[index] = on ? 1 : 0;
  // Each call starts again from the lowest icon, so a choice made with Left or Right is lost: with
  // icons 1 and 3 set, the current one is 1.
  for (int i = 0; i < Q_PBOOK_ICONS; ++i)
    if (present_[i]) {
      cur_ = (uint8_t)i;
      break;
    }
}

void Zn_Pbook_Button::draw() {
  Zn_Button::draw();
  if (kind_ == Q_PBOOK_ICON_SINGLE) {
    for (int i = 0; i < Q_PBOOK_ICONS; ++i)
      if (present_[i]) {
        if (Zn_Pixmap* p = q_app_pbook_icon(i)) p->draw(x() + 213, y() + 1);
        break;
      }
    return;
  }
  if (Fl::focus() == this) {
    fl_color(kCurrentIconGround);
    fl_rectf(x() + s_x_pos[cur_], y() + 1, kHighlightW, kHighlightH);
  }
  for (int i = 0; i < Q_PBOOK_ICONS; ++i)
    if (present_[i])
      if (Zn_Pixmap* p = q_app_pbook_icon(i)) p->draw(x() + s_x_pos[i], y() + 1);
}

int Zn_Pbook_Button::handle(int event) {
  if (event == FL_KEYBOARD && kind_ == Q_PBOOK_ICON_ROW && Fl::focus() == this) {
    const int key = Fl::event_key();
    if (key == ZN_KEY_LEFT || key == ZN_KEY_RIGHT) {
      const int dir = key == ZN_KEY_LEFT ? -1 : 1;
      for (int k = 1; k <= Q_PBOOK_ICONS; ++k) {
        // Adding 10 keeps the sum from going negative: Left from icon 0 gives (0 - 1 + 10) % 5 =
        // 4. At k = 5 the search is back at the current icon, and nothing changes.
        const int c = (cur_ + k * dir + Q_PBOOK_ICONS * 2) % Q_PBOOK_ICONS;
        if (!present_[c]) continue;
        if (c != cur_) {
          cur_ = (uint8_t)c;
          redraw();
          do_event_callback(FL_FOCUS);
        }
        break;
      }
      // Both keys are consumed even when no other icon is present, so they do not reach the base
      // button.
      return 1;
    }
  }
  return Zn_Button::handle(event);
}
