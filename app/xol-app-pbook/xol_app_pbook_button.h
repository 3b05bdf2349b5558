// The row of the phonebook's entry list: a button that draws, right of its
// label, the icons of the entry's numbers (home, phone, office, other, fax)
// and, as an icon row, lets Left and Right choose one of them, so that one
// row per entry can dial any of its numbers.
#pragma once
#include <cstdint>
#include <string>

#include "gui/gui-widget/varesco/src/zn_button.h"

constexpr int Q_PBOOK_ICONS = 5;   // home, phone, office, other, fax
constexpr int Q_PBOOK_ICON_SINGLE = 0, Q_PBOOK_ICON_ROW = 1;

class Zn_Pbook_Button : public Zn_Button {
 public:
  Zn_Pbook_Button(int x, int y, int w, int h, char* label = nullptr);
  ~Zn_Pbook_Button() override = default;

  void icon_type(int kind) { kind_ = kind; }
  int icon_type() const { return kind_; }
  // The current icon becomes the lowest one set (unchanged when none is).
  void set_icon(int index, int on);
  int has_icon(int index) const { return index >= 0 && index < Q_PBOOK_ICONS ? present_[index] : 0; }
  int cur_icon() const { return cur_; }

  void draw() override;
  int handle(int event) override;

  // The x offsets of the icons from the button's left edge.
  static const int s_x_pos[Q_PBOOK_ICONS];

 private:
  int kind_ = Q_PBOOK_ICON_ROW;
  uint8_t present_[Q_PBOOK_ICONS] = {};
  uint8_t cur_ = 0;
};

// The icon picture of a number kind (0..4) in the current colour scheme,
// loaded once and kept; the form's further icons 5 e-mail, 6 group,
// 7 memo, 8 name. The path of icon i in the current scheme ("" for another index).
class Zn_Pixmap;
Zn_Pixmap* q_app_pbook_icon(int index);
std::string q_app_pbook_icon_path(int index);
