// The e-diary windows' shared helpers (see xol_app_ediary_ui.h).
#include "app/xol-app-ediary/xol_app_ediary_ui.h"

#include <FL/Fl.H>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/xol-app-main/xol_app.h"
#include "common/common-debug/q_assert.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_date.h"
#include "sal/sal-sal/sal-common/q_os_time.h"

// The const is cast away because callers keep these texts in plain char* arrays and hand them to
// widgets; the characters belong to the string table and are to be read, not written.
char* ediary_str(int id) { return const_cast<char*>(_q_strs_get(id)); }

Zn_App_Dialog* ediary_result(int title, int text, void (*cb)(Fl_Widget*, void*)) {
  return q_dialog_info(ediary_str(title), ediary_str(text), cb, 2, DIALOG_ICON_INFO, 0, 0, 10, 4, 0);
}

// The path is written into the caller's buffer and that buffer is returned, so the result lives no
// longer than the buffer does.
const char* ediary_image(const char* name, char* out, size_t size) {
  std::snprintf(out, size, "/configs/images/korvane/app/ediary/%d/%s", ZnFl::GuiColorScheme() ? 1 : 0, name);
  return out;
}

// A zero timeout fires from the event loop, after the running handler has returned, so fn may
// destroy the widget whose key is being handled.
void ediary_defer(void (*fn)(void*), void* arg) { Fl::add_timeout(0.0, fn, arg); }

// The broken-down time counts years from 1900 and months from 0, so 124 and 5 become 2024 and 6.
tagALARMTIME ediary_now() {
  const uint32_t now = q_os_time();
  QTm t{};
  q_os_localtime(&now, &t);
  return tagALARMTIME{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min};
}

void ediary_date_digits(int year, int month, int day, char* out, size_t size) {
  int f[3];
  zn_date_in_order(ZnFl::language(), year, month, day, f);
  // 5 March 2024 gives "20240305" with the year first, otherwise "03052024" or "05032024".
  if (zn_date_order(ZnFl::language()) == ZN_DATE_ORDER_YMD) std::snprintf(out, size, "%04d%02d%02d", f[0], f[1], f[2]);
  else std::snprintf(out, size, "%02d%02d%04d", f[0], f[1], f[2]);
}

void ediary_date_parse(const char* digits, int* year, int* month, int* day) {
  // The ninth byte stays zero as terminator; a short or null input leaves zeros, so its missing
  // groups parse as 0.
  char d[9] = {};
  if (digits) std::strncpy(d, digits, 8);
  const bool ymd = zn_date_order(ZnFl::language()) == ZN_DATE_ORDER_YMD;
  const int widths[3] = {ymd ? 4 : 2, 2, ymd ? 2 : 4};
  int f[3], at = 0;
  for (int i = 0; i < 3; ++i) {
    char part[5] = {};
    std::memcpy(part, d + at, (size_t)widths[i]);
    f[i] = std::atoi(part);
    at += widths[i];
  }
  zn_date_from_order(ZnFl::language(), f, year, month, day);
}

Fl_Window* ediary_open(Fl_Window* w, Fl_Window* (*prev)(void*)) {
  if (!w) {
    q_assert_text("window");
    return nullptr;
  }
  wm_add_app_attr(w, 0, 1, prev);
  wm_set_focus(w);
  return w;
}
