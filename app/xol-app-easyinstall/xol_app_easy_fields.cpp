// The address fields and pop-ups of the installer's screens (see
// xol_app_easy_fields.h).
#include "app/xol-app-easyinstall/xol_app_easy_fields.h"

#include <FL/Fl.H>

#include <cstdio>
#include <cstring>

#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_wmanager.h"

namespace easy_install {
namespace {
// Turns four numeric fields into a dotted address and back, and shows the short pop-ups that
// report an outcome. Reading and filling both take an array of four field pointers, so a caller
// with several rows passes the start of the row it means. The pop-up functions go through shown,
// which records the window and text that popup_text later reports. Work that must wait for the
// current key event is queued as a timeout of zero seconds.
enum { kStrError = 7, kStrInfo = 8, kStrInvalid = 32, kStrStoreFailed = 738 };
constexpr int kPopupSeconds = 2;
constexpr int kPopupFont = 10;
constexpr int kPopupPriority = 4;

// The timeout carries one void pointer, so later passes the function itself in it and this turns
// it back.
void run_later(void* fn) { reinterpret_cast<void (*)()>(fn)(); }

// The last pop-up shown and its text.
Fl_Window* g_popup = nullptr;
// Only the pointer is kept, so the text must stay valid while its pop-up is open.
const char* g_popup_text = nullptr;

void shown(Fl_Window* d, const char* text) {
  g_popup = d;
  g_popup_text = text;
}
}  // namespace

// g_popup is not cleared when the pop-up closes, so it is only compared with the open dialogs and
// never dereferenced.
const char* popup_text() {
  if (!g_popup) return nullptr;
  for (Fl_Window* d : Zn_Wmanager::get_dialog_list())
    if (d == g_popup) return g_popup_text;
  return nullptr;
}

char* str(int id) { return const_cast<char*>(_q_strs_get(id)); }

Zn_Text* make_ip_field(int x, int y, int w, int h) {
  auto* t = new Zn_Text(x, y, w, h);
  t->set_mode(ZN_MODE_NUMBER);
  t->set_font(10);
  t->color(60);
  t->set_cursor_enable(1);
  t->set_maxbytes(3);
  t->set_mode_window_enable(0);
  t->symbol_enable(0);
  return t;
}

// The first field that fails decides the result, and out is written only after all four pass. The
// texts "192", "168", "010" and "1" give 192.168.10.1.
AddressResult read_address(Zn_Text* const* fields, char* out, int size) {
  int v[4];
  for (int i = 0; i < 4; ++i) {
    const char* s = fields[i] ? fields[i]->get_text() : "";
    if (!s || !*s) return ADDRESS_EMPTY;
    // decimal, whatever leading zeros it has: "010" is 10, not octal
    int n = 0;
    for (const char* p = s; *p; ++p) {
      // The length limit also keeps n small: "1234" is refused at its fourth character.
      if (*p < '0' || *p > '9' || p - s >= 3) return ADDRESS_RANGE;
      n = n * 10 + (*p - '0');
    }
    if (n > 255) return ADDRESS_RANGE;
    v[i] = n;
  }
  std::snprintf(out, (size_t)size, "%d.%d.%d.%d", v[0], v[1], v[2], v[3]);
  return ADDRESS_OK;
}

void fill_address(Zn_Text* const* fields, const char* address) {
  int v[4];
  char tail = 0;
  bool whole = address && *address &&
               std::sscanf(address, "%d.%d.%d.%d%c", &v[0], &v[1], &v[2], &v[3], &tail) == 4;
  for (int i = 0; i < 4; ++i) {
    if (!fields[i]) continue;
    fields[i]->clear_text();
    if (!whole) continue;
    char n[8];
    std::snprintf(n, sizeof n, "%d", v[i]);
    fields[i]->set_text(n);
  }
}

void focus_field(Zn_Text* field) {
  if (!field) return;
  field->take_focus();
  field->set_cursor_pos(field->get_code_end());
  field->redraw();
}

int focused_field(Zn_Text* const* fields, int n) {
  for (int i = 0; i < n; ++i)
    if (fields[i] && Fl::focus() == fields[i]) return i;
  return -1;
}

void info_popup(const char* text, void (*closed)(Fl_Widget*, void*)) {
  shown(q_dialog_info(str(kStrInfo), const_cast<char*>(text), closed, kPopupSeconds, DIALOG_ICON_INFO, 0, 0,
                      kPopupFont, kPopupPriority, 0),
        text);
}

void invalid_entry_popup() { info_popup(str(kStrInvalid), nullptr); }

void store_failed_popup() {
  shown(q_dialog_info(str(kStrError), str(kStrStoreFailed), nullptr, kPopupSeconds, DIALOG_ICON_INFO, 0, 0,
                      kPopupFont, kPopupPriority, 0),
        str(kStrStoreFailed));
}

void later(void (*fn)()) { ZnFl::add_timeout(0.0, run_later, reinterpret_cast<void*>(fn)); }

}  // namespace easy_install
