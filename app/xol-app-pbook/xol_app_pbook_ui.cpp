// The phonebook windows' shared helpers and pop-ups (see xol_app_pbook_ui.h
// and xol_app_pbook.h).
#include "app/xol-app-pbook/xol_app_pbook_ui.h"

#include <FL/Fl.H>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/xol-app-pbook/xol_app_pbook.h"
#include "app_lib/xol-app-pbook/q_app_clog_ind.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "common/common-debug/q_assert.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/app-widget/src/zn_app_dialog.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_double_button.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"
#include "gui/gui-widget/varesco/src/zn_scroll_box.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"

namespace {
// Builds the phonebook's pop-ups and turns their keys into calls to the caller's callback. The
// password prompt and the question each keep their callback in a module variable, while the
// selection and input dialogs hand theirs straight to the dialog. A password answer takes two
// steps: the field's callback stores the typed text, then a deferred call destroys the prompt and
// reports. The notices all end in q_dialog_info with texts looked up by string number.
constexpr int kStrError = 7, kStrInfo = 8, kStrPassword = 93, kStrNotSaved = 117;
constexpr Fl_Font kFont = 10;
constexpr int kPriority = 4;

// The phonebook's password prompt.
Zn_App_Dialog_Input* g_passwd = nullptr;
// Belongs to the prompt in g_passwd and is replaced when the next prompt opens.
void (*g_passwd_done)(int, const char*) = nullptr;
char g_passwd_typed[8];
int g_passwd_escape = 0;

// Compares before clearing, so the end of an older prompt cannot wipe the pointer to a newer one.
void passwd_gone(Fl_Widget* w) {
  if (w == g_passwd) g_passwd = nullptr;
}

void passwd_result(void* dialog) {
  // The prompt may have gone, or been replaced, between the key and this deferred call; then
  // nothing is reported.
  if (dialog != g_passwd || !g_passwd) return;
  g_passwd->destroy();
  void (*done)(int, const char*) = g_passwd_done;
  if (done) done(g_passwd_escape, g_passwd_escape ? nullptr : g_passwd_typed);
  // The digits are wiped once the callback returns, so a callback that needs them later must copy
  // them.
  std::memset(g_passwd_typed, 0, sizeof g_passwd_typed);
}

void passwd_field_cb(Fl_Widget* w, void*) {
  const int key = Fl::event_key();
  if (key != (int)Q_KEY_ENTER && key != (int)Q_KEY_ESCAPE) return;
  auto* t = static_cast<Zn_Text*>(w);
  g_passwd_escape = key == (int)Q_KEY_ESCAPE;
  std::memset(g_passwd_typed, 0, sizeof g_passwd_typed);
  // Four bytes at most go into the zeroed eight-byte buffer, so the text stays terminated: "1234"
  // fills bytes 0 to 3 and byte 4 is still zero.
  if (!g_passwd_escape) std::strncpy(g_passwd_typed, t->get_text(), 4);
  t->clear_text();
  // Deferred because the field must not be destroyed while its own callback is running.
  pbook_defer(passwd_result, g_passwd);
}
}  // namespace

// The cast only suits widget calls that take char*; the text belongs to the string table and must
// not be written to.
char* pbook_str(int id) { return const_cast<char*>(_q_strs_get(id)); }

void pbook_copy(char* out, size_t size, const char* text) {
  // A size of 0 has to stop here, since size - 1 would wrap round to a huge limit.
  if (!out || !size) return;
  std::string s = zn_bounded_copy(text, size - 1);
  std::memcpy(out, s.data(), s.size());
  out[s.size()] = 0;
}

void pbook_error_notice(int id, void (*cb)(Fl_Widget*, void*), DialogIconType icon) {
  q_dialog_info(pbook_str(kStrError), pbook_str(id), cb, 2, icon, 0, 0, kFont, kPriority, 0);
}

void pbook_info_notice(int id, void (*cb)(Fl_Widget*, void*)) {
  q_dialog_info(pbook_str(kStrInfo), pbook_str(id), cb, 2, DIALOG_ICON_INFO, 0, 0, kFont, kPriority, 0);
}

void pbook_result(bool saved, int success_id, void (*cb)(Fl_Widget*, void*)) {
  if (saved) pbook_info_notice(success_id, cb);
  else pbook_error_notice(kStrNotSaved, cb);
}

void pbook_popup_passwd(void (*done)(int escape, const char* typed)) {
  // One prompt at a time: an earlier one is destroyed without its callback being called from here.
  if (g_passwd) g_passwd->destroy();
  auto* d = new Zn_App_Dialog_Input(DIALOG_INPUT_ONE, pbook_str(kStrPassword), nullptr);
  Zn_Text* t = d->textbox1();
  if (!t) {
    q_assert_text("text");
    delete d;
    return;
  }
  t->set_maxbytes(4);
  t->set_style(ZN_TEXT_STYLE_PASSWORD);
  t->set_mode(ZN_MODE_NUMBER);
  t->telephone_input(1);
  t->set_mode_window_enable(0);
  d->mode_window_enable(0);
  d->add_textbox1_callback(passwd_field_cb, d);
  d->dialog_destructor_callback(passwd_gone);
  g_passwd = d;
  g_passwd_done = done;
  d->end();
  d->show();
  t->take_focus();
}

namespace {
// The question's answer: the dialog goes, then the caller's callback.
Fl_Callback* g_question_cb = nullptr;
void question_answer(Fl_Widget* w, void* answer) {
  // The dialog is found through the button's window and destroyed first, so the callback gets a
  // null widget and may open another pop-up.
  if (Zn_App_Dialog_Base* d = w ? dynamic_cast<Zn_App_Dialog_Base*>(w->window()) : nullptr) d->destroy();
  if (g_question_cb) g_question_cb(nullptr, answer);
}
const char* const kNumbers[10] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
}  // namespace

// The callback's second argument is 0 for OK and 1 for cancel; the last parameter here is ignored.
Zn_App_Dialog_Msg* q_app_pbook_popup_question(char* title, char* text, Fl_Callback* cb, void*) {
  auto* d = new Zn_App_Dialog_Msg(DIALOG_MSG_OK_CANCEL, title, text);
  std::string path = "/configs/images/gui/gui-widget/app-widget/" + std::to_string(ZnFl::GuiColorScheme() ? 1 : 0) +
                     "/00_popup_question.bmp";
  // Created before end(), while the dialog is still the current group, so the box becomes its
  // child.
  auto* icon = new Zn_Box_Base(12, 35, 45, 45);
  (new Zn_Pixmap(const_cast<char*>(path.c_str())))->label(icon);
  g_question_cb = cb;
  d->add_ok_callback(question_answer, (void*)0);
  d->add_cancel_callback(question_answer, (void*)1);
  d->end();
  d->show();
  return d;
}

Zn_App_Dialog* q_app_pbook_popup_sel(char** texts, int n, void (*cb)(Fl_Widget*, void*), void*) {
  if (n >= 10 || n < 0) {
    q_assert_text("n < 10");
    return nullptr;
  }
  auto* d = new Zn_App_Dialog(nullptr, 129, 92, 188, 145);
  for (int i = 0; i < n; ++i) {
    // A pitch of 33 leaves 3 pixels between the 30-pixel rows: row 2 starts at 6 + 66 = 72.
    auto* row = new Zn_Double_Button(1, 6 + 33 * i, 186, 30, const_cast<char*>(kNumbers[i]), texts ? texts[i] : nullptr);
    row->set_first_box_width(20);
    row->set_space_width(3);
    row->second_string_align(4);
    row->color(7);
    // The row's index, from 0, travels as the callback argument, although the label shown counts
    // from 1.
    row->callback(Zn_App_Dialog::button_callback, (void*)(intptr_t)i);
    row->Zn_WidgetExt::when(FL_WHEN_ENTER_KEY);
  }
  d->add_callback(cb);
  d->end();
  d->show();
  return d;
}

Zn_App_Dialog_Msg* q_app_pbook_popup_warn(void*, char* text) {
  auto* d = new Zn_App_Dialog_Msg(DIALOG_MSG_PLAIN, nullptr, text);
  d->auto_destroy(1);
  d->auto_destroy_interval(3);
  d->end();
  d->show();
  return d;
}

int pbook_key_state() { return ZnFl::event_key_status(); }

void pbook_dial(const char* number) { q_app_pbook_dial(0, number, 2); }

// A zero timeout runs from the event loop, not inside the caller. The argument must still be valid
// by then, or be checked by fn as passwd_result does.
void pbook_defer(void (*fn)(void*), void* arg) { Fl::add_timeout(0.0, fn, arg); }

Zn_App_Dialog_Input* q_app_pbook_popup_input(char* title, const char* text, Fl_Callback* cb, int mode, int maxbytes,
                                             void* arg) {
  if (!title || !cb) q_assert_text("title && cb");
  auto* d = new Zn_App_Dialog_Input(DIALOG_INPUT_ONE, title, nullptr);
  Zn_Text* t = d->textbox1();
  d->add_textbox1_callback(cb, arg);
  t->set_maxbytes(maxbytes);
  if (text) t->set_text(text);
  // Mode -1 leaves the input mode open to the user; another value fixes it and turns the mode
  // window off.
  if (mode == -1) {
    d->mode_window_enable(1);
  } else {
    t->set_mode(mode);
    t->set_mode_window_enable(0);
    d->mode_window_enable(0);
  }
  // The argument has two uses: it is handed to the callback, and the value 2 also switches on
  // telephone input.
  if ((intptr_t)arg == 2) t->telephone_input(1);
  d->end();
  d->show();
  t->take_focus();
  return d;
}

void _q_app_pbook_fine_cnt(const char* format) {
  static char text[80];
  // the format comes from the string file: only one "%d" and no other conversion
  const char* f = format ? format : "";
  const char* d = std::strstr(f, "%d");
  // True when the first percent sign starts "%d" and none follows it. "%d found" with 12 gives "12
  // found"; "%s %d" or a null format falls back to the bare "12".
  const bool one = d && !std::strchr(d + 2, '%') && std::strchr(f, '%') == d;
  if (one) std::snprintf(text, sizeof text, f, q_app_pbook_show_found());
  else std::snprintf(text, sizeof text, "%d", q_app_pbook_show_found());
  q_dialog_info(pbook_str(kStrInfo), text, nullptr, 2, DIALOG_ICON_INFO, 0, 0, kFont, 1, 0);
}
