// The widget set's pictures: marks, arrows, level bars, badges, bars, the
// pop-up icons, the application and status icons of both schemes.
#include <cstdio>
#include <string>

#include "imagegen.h"

namespace imagegen {
namespace {

// Lists the widget pictures as rows, each pairing an output path with a function that draws the
// picture when it is called, so building the list draws nothing. add_rows first copies the fixed
// rows of this table, then works out the numbered paths and the paths of both schemes in loops.
// The drawing functions run after add_rows has returned, so they hold loop numbers by value and
// refer only to elements of kSchemes. The file-scope object at the end hands add_rows to RowsFile.
const Row kRows[] = {
    {"images/gui/gui-widget/varesco/0/00_btn_menu_modify.bmp", false,
     [] { return menu_indicator(0x3182C0, 0x1B486A); }},
    {"images/gui/gui-widget/varesco/1/00_btn_menu_modify.bmp", false,
     [] { return menu_indicator(0xCD783B, 0x973100); }},
};


void add_rows(Rows& rows) {
  for (const Row& r : kRows) rows.push_back(r);
  auto add = [&](std::string path, std::function<Picture()> f) { rows.push_back({std::move(path), false, std::move(f)}); };
  const std::string v = "images/gui/gui-widget/varesco/";
  add(v + "00_radio_select.bmp", [] { return mark(true, true); });
  add(v + "00_radio_unselect.bmp", [] { return mark(true, false); });
  add(v + "00_check_select.bmp", [] { return mark(false, true); });
  add(v + "00_check_unselect.bmp", [] { return mark(false, false); });
  add(v + "00_arrow_ime.bmp", [] { return page_arrows(); });
  add(v + "00_arrow_right.bmp", [] { return side_arrow(true, false); });
  add(v + "00_arrow_left.bmp", [] { return side_arrow(false, false); });
  add(v + "00_arrow_right_light.bmp", [] { return side_arrow(true, true); });
  add(v + "00_arrow_left_light.bmp", [] { return side_arrow(false, true); });
  add(v + "00_arrow_minus.bmp", [] { return sign(false); });
  add(v + "00_arrow_plus.bmp", [] { return sign(true); });
  // File numbers start at 01 and levels at 0: i = 0 gives "_01" with level 0, i = 7 gives "_08"
  // with level 7. Each pass adds two bars that differ only in folder and colour.
  for (int i = 0; i < 8; ++i) {
    char n[8];
    std::snprintf(n, sizeof n, "%02d", i + 1);
    add(v + "00_soundbar8_" + n + ".bmp", [i] { return level_bar(20, i, 8, 0x3182C0); });
    add(std::string("images/korvane/app/myphone/07_brightness_") + n + ".bmp",
        [i] { return level_bar(20, i, 8, 0xFF9003); });
  }
  for (int i = 0; i < 16; ++i) {
    char n[8];
    std::snprintf(n, sizeof n, "%02d", i + 1);
    add(v + "00_soundbar16_" + n + ".bmp", [i] { return level_bar(8, i, 16, 0x3182C0); });
  }
  // The position in these lists picks the drawing, not the name: "transfer" is drawing 1 here but
  // drawing 6 in apps. Reordering a list therefore changes which picture lands under which name.
  const char* stat[9] = {"transfer", "nocall", "absentMsg", "inMsg", "sms", "lock", "morningcall", "alarm1", "alarm2"};
  const char* apps[8] = {"phonebook", "ediary", "message", "sound", "conf", "transfer", "myphone", "setting"};
  for (int k = 0; k < 2; ++k) {
    // s names the element of kSchemes itself, so the functions that capture it stay valid after
    // this loop ends.
    const Scheme& s = kSchemes[k];
    std::string d = v + std::to_string(k) + "/";
    add(d + "00_sound_no.bmp", [&s] { return mute(s); });
    add(d + "00_number.bmp", [&s] { return badge(s, false); });
    add(d + "00_number_select.bmp", [&s] { return badge(s, true); });
    // the title and the clock are written over the bars
    add(d + "00_top_bg.bmp", [&s, k] {
      return bar(320, 40, Scheme{under_text(s.face, {kTitleInk, kClockInk[k]}), s.edge,
                                 under_text(s.light, {kTitleInk, kClockInk[k]})});
    });
    add(d + "00_top_right.bmp", [&s] { return bar(8, 40, Scheme{s.edge, s.edge, s.face}); });
    // Only the title ink is passed to under_text here, while the top bar also passes the scheme's
    // clock ink.
    add(d + "00_popup_title_bg.bmp", [&s] {
      return bar(320, 40, Scheme{under_text(s.face, {kTitleInk}), s.edge, under_text(s.light, {kTitleInk})});
    });
    const std::string a = "images/gui/gui-widget/app-widget/" + std::to_string(k) + "/";
    add(a + "00_popup_question.bmp", [&s] { return popup_icon(s, '?'); });
    add(a + "00_popup_info.bmp", [&s] { return popup_icon(s, 'i'); });
    add(a + "00_popup_alert.bmp", [&s] { return popup_icon(s, '!'); });
    add(d + "scroll_shaft.bmp", [&s] { return bar(10, 200, Scheme{s.light, s.edge, s.light}); });
    for (int i = 0; i < 8; ++i)
      add(d + "00_top_icon_" + apps[i] + ".bmp", [&s, i] { return icon(40, s, i + 1); });
    // The bound must match the length of stat, as the one above must match apps.
    for (int i = 0; i < 9; ++i)
      add("images/korvane/app/idle01/" + std::to_string(k) + "/07_icon_" + stat[i] + ".bmp",
          [&s, i] { return icon(24, s, i + 1); });
    add("images/korvane/app/aom/" + std::to_string(k) + "/12_AOM_up.bmp", [&s] { return arrow(s, true); });
    add("images/korvane/app/aom/" + std::to_string(k) + "/12_AOM_down.bmp", [&s] { return arrow(s, false); });
  }
}

// Constructed during static initialisation; nothing else here refers to add_rows.
RowsFile file(add_rows);

}  // namespace
}  // namespace imagegen
