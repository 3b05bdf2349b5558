// The compose window and its entry menu (see xol_app_message.h): a number
// field and a text field; Enter hands the message to the send sequence of
// the short-message events.
#include <FL/Fl.H>
#include <FL/Fl_Group.H>

#include <cstring>

#include "app/xol-app-message/xol_app_message.h"
#include "app/xol-app-message/xol_app_sms_ind.h"
#include "app/xol-app-pbook/xol_app_pbook.h"
#include "app/xol-app-pbook/xol_app_pbook_ui.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "common/common-debug/q_assert.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/varesco/src/zn_box.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "target/boot.h"

namespace {
// Builds the compose window and the two-item menu that leads to it, and checks a message before it
// is handed on. q_app_mesg_new_ex makes the fields, fills them and notes in g_first_focus where
// the cursor belongs; q_app_mesg_compose opens that window and then sets the focus. Keys in a
// field reach field_cb, which defers to send_now or back. The window and its fields are kept in
// file-wide pointers, cleared by window_gone and the reset hook, so later code tests them first.
constexpr int kStrTitle = 492, kStrNumber = 493, kStrText = 481, kStrWrite = 536, kStrSaved = 504,
              kStrFillIn = 499, kStrOwn = 500, kStrEmpty = 38;
// The number the PBX takes is 8 digits: the field takes no more, so that
// what the user typed is what the message goes to.
constexpr int kNumberMax = Q_SMS_NUM_MAX_LEN - 1;
constexpr int kTextMax = Q_SMS_MSG_MAX_LEN - 1;

Fl_Window* g_window = nullptr;
Zn_Text* g_field[2] = {nullptr, nullptr};
Zn_Text* g_first_focus = nullptr;
char g_title[64], g_number_label[64], g_text_label[64];
char g_entry_title[64], g_entry_items[2][64];

const bool g_reset_hook = (sim::add_reset_hook([] {
                             g_window = nullptr;
                             g_field[0] = g_field[1] = nullptr;
                             g_first_focus = nullptr;
                           }),
                           true);

// Only the window that g_window names clears the pointers: an older compose window that goes after
// a newer one was built leaves the newer one's fields alone.
void window_gone(Fl_Window* w) {
  if (w != g_window) return;
  g_window = nullptr;
  g_field[0] = g_field[1] = nullptr;
  g_first_focus = nullptr;
}

// Runs deferred, so the window may have gone since the key was pressed; the fields are null then
// and nothing is sent.
void send_now(void*) {
  if (!g_field[0] || !g_field[1]) return;
  char number[Q_SMS_NUM_MAX_LEN], text[Q_SMS_MSG_MAX_LEN];
  pbook_copy(number, sizeof number, g_field[0]->get_text());
  pbook_copy(text, sizeof text, g_field[1]->get_text());
  if (!number[0] || !text[0]) {
    pbook_error_notice(kStrFillIn, nullptr);
    return;
  }
  char own[32];
  if (!q_app_own_number(own, sizeof own)) {
    q_assert_text("own number");
    return;
  }
  if (std::strcmp(number, own) == 0) {
    pbook_error_notice(kStrOwn, nullptr);
    return;
  }
  _QSmsRx r{};
  // No terminator is copied: r starts zeroed and number holds at most Q_SMS_NUM_MAX_LEN - 1
  // characters, so the byte after them stays zero.
  std::memcpy(r.header.tel_number, number, std::strlen(number));
  pbook_copy(r.msg.message, sizeof r.msg.message, text);
  q_app_sms_send_ind(&r);
}

void back(void*) { wm_restore_window(); }

// Leaving can destroy the window that owns the calling field, so the work goes to pbook_defer
// instead of being done inside that field's callback.
void field_cb(Fl_Widget*, void*) {
  const int key = Fl::event_key();
  if (key == (int)Q_KEY_ESCAPE) pbook_defer(back, nullptr);
  else if (key == (int)Q_KEY_ENTER) pbook_defer(send_now, nullptr);
}

Zn_Text* make_field(int x, int y, int w, int h, int maxbytes, int row) {
  auto* t = new Zn_Text(x, y, w, h);
  t->set_maxbytes(maxbytes);
  t->set_style(ZN_TEXT_STYLE_LINES);
  t->color(7);
  t->callback(field_cb, (void*)(intptr_t)row);
  return t;
}

Zn_Box_Base* make_label(int y, char* text) {
  // FLTK keeps the label's pointer, not a copy, so text must outlive the box; the callers pass
  // file-wide buffers.
  auto* l = new Zn_Box_Base(11, y, 150, 27, text);
  l->labelcolor(68);
  l->align((Fl_Align)(FL_ALIGN_LEFT | FL_ALIGN_INSIDE));
  return l;
}

// Made before its field so that the field is drawn on top. The frame at 11,71 sized 295 x 29 shows
// one pixel left of, above and right of the field at 12,72 sized 293 x 28; both end at 100 below.
Zn_Box_Base* make_frame(int y, int h) {
  auto* f = new Zn_Box_Base(11, y, 295, h);
  f->box(FL_FLAT_BOX);
  f->color(47);
  return f;
}

// Entry menu items.
void new_cb(Fl_Widget*, void*) { q_app_mesg_compose(nullptr, nullptr); }

void invoke_cb(Fl_Widget*, void*) {
  int n = 0;
  q_app_sms_get_len(0, Q_SMS_DB_KEEP, nullptr, &n);
  if (n <= 0) {
    pbook_error_notice(kStrEmpty, nullptr);
    return;
  }
  q_app_mesg_open(_q_mesg_show_list, nullptr, _q_mesg_charge_free_handle);
}
}  // namespace

Fl_Window* q_app_mesg_send(void*) {
  pbook_copy(g_entry_title, sizeof g_entry_title, _q_strs_get(kStrWrite));
  pbook_copy(g_entry_items[0], sizeof g_entry_items[0], _q_strs_get(kStrTitle));
  pbook_copy(g_entry_items[1], sizeof g_entry_items[1], _q_strs_get(kStrSaved));
  return q_app_mesg_two_items(g_entry_title, g_entry_items[0], g_entry_items[1], new_cb, invoke_cb);
}

Fl_Window* q_app_mesg_two_items(char* title, char* first, char* second, void (*first_cb)(Fl_Widget*, void*),
                                void (*second_cb)(Fl_Widget*, void*)) {
  // With no current group the new window is not added as a child to a group that was left open.
  Fl_Group::current(nullptr);
  auto* w = new Zn_Pbook_Window<Zn_App_Sub_Menu>(title, 1, 2, 0);
  char* labels[2] = {first, second};
  w->set_label(labels, 2);
  if (w->title()) w->title()->use_icon_time_label(3, 1);
  Zn_Item_Callback cbs[2] = {first_cb, second_cb};
  w->set_callback(cbs, 2, nullptr);
  w->end();
  return w;
}

Fl_Window* q_app_mesg_new_ex(void* arg) {
  const auto* a = static_cast<const QAppMesgComposeArg*>(arg);
  pbook_copy(g_title, sizeof g_title, _q_strs_get(kStrTitle));
  pbook_copy(g_number_label, sizeof g_number_label, _q_strs_get(kStrNumber));
  pbook_copy(g_text_label, sizeof g_text_label, _q_strs_get(kStrText));
  Fl_Group::current(nullptr);
  auto* w = new Zn_Pbook_Window<Zn_App_Window>(g_title, 0);
  w->gone = window_gone;
  w->color(60);
  w->box(FL_FLAT_BOX);
  if (w->title()) {
    w->title()->align(FL_ALIGN_LEFT);
    w->title()->labelfont(10);
    w->title()->use_icon_time_label(3, 0);
  }
  make_label(46, g_number_label);
  make_frame(71, 29);
  g_field[0] = make_field(12, 72, 293, 28, kNumberMax, 0);
  g_field[0]->set_mode(ZN_MODE_NUMBER);
  g_field[0]->set_mode_window_enable(0);
  g_field[0]->telephone_input(1);
  make_label(104, g_text_label);
  make_frame(131, 67);
  g_field[1] = make_field(12, 132, 293, 66, kTextMax, 1);
  g_field[1]->set_mode_window_enable(1);
  w->end();
  g_window = w;
  g_first_focus = g_field[0];
  if (a && a->text && a->text[0]) {
    char t[Q_SMS_MSG_MAX_LEN];
    pbook_copy(t, sizeof t, a->text);
    g_field[1]->set_text(t);
    g_first_focus = g_field[0];
  }
  if (a && a->number && a->number[0]) {
    char n[Q_SMS_NUM_MAX_LEN];
    pbook_copy(n, sizeof n, a->number);
    g_field[0]->set_text(n);
    // With only a number given the cursor goes to the text; with a text, with both or with neither
    // it stays on the number.
    if (!(a->text && a->text[0])) g_first_focus = g_field[1];
  }
  return w;
}

void q_app_mesg_compose(const char* number, const char* text) {
  // arg lives in this stack frame, so the factory must be done with it when q_app_mesg_open
  // returns; q_app_mesg_new_ex keeps no pointer to it.
  QAppMesgComposeArg arg{number, text};
  Fl_Window* w = q_app_mesg_open(q_app_mesg_new_ex, &arg, nullptr);
  if (w && g_window == w && g_first_focus) g_first_focus->take_focus();
}

const char* q_app_own_number(char* out, size_t size) {
  const char* alias = q_app_get_handle()->alias;
  if (!alias || !out || !size) return nullptr;
  // The blanks are trimmed in the caller's copy and the handle's alias stays as it is; leading
  // blanks still take up room in out before the trim.
  pbook_copy(out, size, alias);
  leftTrim(out);
  rightTrim(out);
  return out;
}

Zn_Text* q_app_mesg_compose_field(int row) { return row == 0 || row == 1 ? g_field[row] : nullptr; }
