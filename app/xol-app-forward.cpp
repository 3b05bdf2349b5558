// The call-forward window (see xol-app-forward.h). Setting a number or busy
// and no answer first turns every forward off without a pop-up of its own:
// one change is one confirmation, one return and one request.
#include "app/xol-app-forward.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <cstdio>
#include <cstring>

#include "app/xol-app-int/xol_app_cm_req.h"
#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-pbook/xol_app_pbook_ui.h"
#include "app/xol-app-setup.h"
#include "cm/xol-cm-base/xol_cm.h"
#include "cm/xol-cm-state/xol_cm_call.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "common/common-debug/q_assert.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/app-widget/src/zn_app_dialog.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/fltk-ext/zn_text.h"
#include "gui/gui-widget/varesco/src/zn_scroll.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "target/boot.h"

namespace {
// Builds a column of check buttons from a copy of the call manager's forward record and turns
// Enter on a row into a change of that record. Row 0 turns every forward off, row 4 asks for the
// busy and no-answer numbers together, and the others ask for one number. The dialogs' callbacks
// copy key and text into g_entry and finish in a zero-second timeout, which writes the record
// under the lock. The confirmation pop-up's callback, _fwd_destroy, then leaves the window and
// sends the request. Row i belongs to slot i - 1 of the record.
constexpr int kButtons = 6;
constexpr int kDigits = 23;   // 22 digits and the NUL
constexpr int kBusyNoAnswer = 4;
constexpr int kFont = 10, kPriority = 4;
enum {
  kStrInfo = 8, kStrSaved = 23, kStrCleared = 25, kStrDeleted = 27, kStrCancelled = 28, kStrNoNumber = 32,
  kStrDeleteAsk = 33, kStrTitle = 391, kStrBusy = 393, kStrBusyNoAnswer = 395, kStrNoAnswer = 400,
  kStrNumber = 434, kStrEnter = 589,
};
const int kKindStrings[kButtons] = {397, 392, 393, 394, 395, 396};

Zn_Check_Button2* _fwd_radio[kButtons];
char* label_str[kButtons];
// Static copy of the record's numbers, 22 digits and a NUL each; the buttons' labels point into
// it, so it must outlive the window.
char _fwd_digit[kButtons][kDigits];
char* _fwd_label[kButtons];   // the number each button shows (null: none)
int forward_max_count = 3;
int _cur_index = 0;
int g_count = 0;
char dialog_str[100];
Zn_Text* bn_busy_num = nullptr;
Zn_Text* bn_noans_num = nullptr;
Zn_App_Dialog_Base* g_dialog = nullptr;
Fl_Window* g_window = nullptr;

void forget() {
  for (auto*& b : _fwd_radio) b = nullptr;
  g_window = nullptr;
  g_count = 0;
}
const bool g_reset_hook = (sim::add_reset_hook([] {
                             forget();
                             g_dialog = nullptr;
                             bn_busy_num = bn_noans_num = nullptr;
                           }),
                           true);

char* str(int id) { return const_cast<char*>(_q_strs_get(id)); }
bool is_kp() { return get_protocol_type() == Q_CM_PROTOCOL_KP; }

class ForwardWindow : public Zn_Pbook_Window<Zn_App_Window> {
 public:
  using Zn_Pbook_Window<Zn_App_Window>::Zn_Pbook_Window;
  ~ForwardWindow() override {
    // An older window that dies after a new one has opened must not wipe the new one's pointers.
    if (g_window == this) forget();
  }
};

void dialog_gone(Fl_Widget* w) {
  if (w != g_dialog) return;
  g_dialog = nullptr;
  bn_busy_num = bn_noans_num = nullptr;
}

// Clears the pointers before destroy(), so dialog_gone finds no match, and a timeout still pending
// for this dialog is dropped by its own test against g_dialog.
void close_dialog() {
  if (!g_dialog) return;
  Zn_App_Dialog_Base* d = g_dialog;
  g_dialog = nullptr;
  bn_busy_num = bn_noans_num = nullptr;
  d->destroy();
}

void popup(int text, void (*cb)(Fl_Widget*, void*), int seconds) {
  q_dialog_info(str(kStrInfo), str(text), cb, seconds, DIALOG_ICON_INFO, 0, 0, kFont, kPriority, 0);
}

// Given only to pop-ups that follow a change; the cancelled and no-number ones pass null and leave
// the window open.
void _fwd_destroy(Fl_Widget*, void*) {
  wm_restore_window();
  q_app_cm_req_set_forward(q_app_get_handle());
}

// Every forward off; the numbers stay.
void forward_off(QCmForward* f) {
  f->type = 0;
  std::memset(f->on, 0, sizeof f->on);
}

void _q_app_forward_reset() {
  _QApp* app = q_app_get_handle();
  {
    QAppCmLocked lock(app);
    forward_off(app->forward);
  }
  popup(kStrCleared, _fwd_destroy, 2);
}

// The whole slot is zeroed and at most 22 characters are copied, so the last byte stays NUL and a
// longer text is cut; an empty text clears the number. The caller must hold the lock.
void set_number(QCmForward* f, int j, const char* text) {
  std::memset(f->dest[j], 0, kDigits);
  std::strncpy(f->dest[j], text, kDigits - 1);
}

// ---------------------------------------------------------------- number dialog
struct Entry {
  int key;
  char text[kDigits];
  char second[kDigits];
};
Entry g_entry;

void _q_app_initial_select_cb(Fl_Widget*, void* choice) {
  _QApp* app = q_app_get_handle();
  const int c = _cur_index;
  if ((intptr_t)choice != 0) {
    popup(kStrCancelled, nullptr, 2);
    return;
  }
  bool on;
  {
    QAppCmLocked lock(app);
    // Read before the number goes: a forward that was on needs the full reset, one that was off
    // only loses its number. The scope ends the lock first, since _q_app_forward_reset takes it
    // itself.
    on = app->forward->on[c - 1] != 0;
    set_number(app->forward, c - 1, "");
  }
  if (on) _q_app_forward_reset();
  else popup(kStrDeleted, _fwd_destroy, 2);
}

// Runs from the timeout, after the field's callback has returned. Escape closes, a number is
// stored and switched on, an empty field over an existing number asks whether to delete it, and an
// empty field with none to delete warns and keeps the dialog open.
void edit_done(void* dialog) {
  if (dialog != g_dialog || !g_dialog) return;
  _QApp* app = q_app_get_handle();
  const int c = _cur_index;
  if (g_entry.key == (int)Q_KEY_ESCAPE) {
    close_dialog();
    return;
  }
  if (g_entry.text[0]) {
    {
      QAppCmLocked lock(app);
      // A new number replaces whatever was on: for row 2 every mark goes off, type becomes 2 and
      // slot 1 gets the number and its mark, while the other slots keep their numbers.
      forward_off(app->forward);
      app->forward->type = c;
      set_number(app->forward, c - 1, g_entry.text);
      app->forward->on[c - 1] = 1;
    }
    close_dialog();
    popup(kStrSaved, _fwd_destroy, 5);
    return;
  }
  if (!_fwd_label[c] || !_fwd_label[c][0]) {
    popup(kStrNoNumber, nullptr, 2);
    return;
  }
  close_dialog();
  // the question holds the call manager's protect-dialog counter raised
  Zn_App_Dialog* q =
      q_dialog_yes_no(str(kStrInfo), str(kStrDeleteAsk), nullptr, nullptr, 1, _q_app_initial_select_cb, 0, kPriority, 0);
  if (!q) return;
  JwCmProtectDialogSet(1);
  // Lowered by the question's own destruction, so the counter comes back down whichever answer
  // ended it.
  q->dialog_destructor_callback([](Fl_Widget*) { JwCmProtectDialogSet(0); });
}

void _q_app_forward_edit_cb(Fl_Widget* w, void* dialog) {
  // The key and text are copied here because the event is over when edit_done runs. Destroying the
  // dialog is left to the timeout, as this callback still runs inside one of its fields.
  g_entry.key = Fl::event_key();
  if (g_entry.key != (int)Q_KEY_ESCAPE && g_entry.key != (int)Q_KEY_ENTER) return;
  std::snprintf(g_entry.text, sizeof g_entry.text, "%s", static_cast<Zn_Text*>(w)->get_text());
  Fl::add_timeout(0.0, edit_done, dialog);
}

Zn_Text* number_field(Zn_Text* t, const char* start, Fl_Callback* cb, void* arg) {
  t->set_maxbytes(kDigits - 1);
  t->set_mode(4);
  t->telephone_input(1);
  t->set_mode_window_enable(0);
  if (start) t->set_text(start);
  if (cb) t->callback(cb, arg);
  return t;
}

void _q_app_forward_edit() {
  const int c = _cur_index;
  close_dialog();
  std::snprintf(dialog_str, sizeof dialog_str, "%s %s [%s]", _q_strs_get(kStrEnter), _q_strs_get(kStrNumber),
                label_str[c]);
  auto* d = new Zn_App_Dialog_Input(DIALOG_INPUT_ONE, dialog_str, nullptr);
  Zn_Text* t = d->textbox1();
  number_field(t, _fwd_label[c], nullptr, nullptr);
  d->add_textbox1_callback(_q_app_forward_edit_cb, d);
  d->mode_window_enable(0);
  d->dialog_destructor_callback(dialog_gone);
  d->end();
  g_dialog = d;
  d->show();
  t->take_focus();
}

// ---------------------------------------------------------------- busy and no answer
void busy_done(void* dialog) {
  if (dialog != g_dialog || !g_dialog) return;
  _QApp* app = q_app_get_handle();
  if (g_entry.key == (int)Q_KEY_ESCAPE) {
    close_dialog();
    return;
  }
  // Both numbers are needed; with either empty nothing is written and the dialog stays for another
  // try.
  if (!g_entry.text[0] || !g_entry.second[0]) {
    popup(kStrNoNumber, nullptr, 2);
    return;
  }
  {
    QAppCmLocked lock(app);
    forward_off(app->forward);
    // Type 4 uses no slot of its own here: the two numbers go to slots 1 and 2, those of rows 2
    // and 3, and both are marked on.
    app->forward->type = kBusyNoAnswer;
    set_number(app->forward, 1, g_entry.text);
    app->forward->on[1] = 1;
    set_number(app->forward, 2, g_entry.second);
    app->forward->on[2] = 1;
  }
  close_dialog();
  popup(kStrSaved, _fwd_destroy, 2);
}

void busy_no_ans_cb(Fl_Widget*, void* dialog) {
  g_entry.key = Fl::event_key();
  if (g_entry.key != (int)Q_KEY_ESCAPE && g_entry.key != (int)Q_KEY_ENTER) return;
  if (!bn_busy_num || !bn_noans_num) return;
  std::snprintf(g_entry.text, sizeof g_entry.text, "%s", bn_busy_num->get_text());
  std::snprintf(g_entry.second, sizeof g_entry.second, "%s", bn_noans_num->get_text());
  Fl::add_timeout(0.0, busy_done, dialog);
}

void busy_no_ans_dialog() {
  close_dialog();
  auto* d = new Zn_App_Dialog_Msg(DIALOG_MSG_PLAIN, str(kStrBusyNoAnswer), nullptr);
  d->begin();
  auto* l1 = new Zn_Box_Base(20, 50, 80, 18, str(kStrBusy));
  l1->align((Fl_Align)(FL_ALIGN_LEFT | FL_ALIGN_INSIDE));
  bn_busy_num = number_field(new Zn_Text(100, 47, 160, 27), _fwd_label[2], busy_no_ans_cb, d);
  auto* l2 = new Zn_Box_Base(20, 83, 80, 18, str(kStrNoAnswer));
  l2->align((Fl_Align)(FL_ALIGN_LEFT | FL_ALIGN_INSIDE));
  bn_noans_num = number_field(new Zn_Text(100, 80, 160, 27), _fwd_label[3], busy_no_ans_cb, d);
  d->end();
  d->dialog_destructor_callback(dialog_gone);
  g_dialog = d;
  d->show();
  bn_busy_num->take_focus();
}

// ---------------------------------------------------------------- the window
void _fwd_choice(Fl_Widget*, void* index) {
  if (Fl::event_key() != (int)Q_KEY_ENTER) return;
  const int i = (int)(intptr_t)index;
  _cur_index = i;
  if (i == 0) _q_app_forward_reset();
  else if (i == kBusyNoAnswer) busy_no_ans_dialog();
  else if (i < g_count) _q_app_forward_edit();
}

void _q_app_focus_in_cb(Fl_Widget*, int event, void* index) {
  if (event == FL_FOCUS) _cur_index = (int)(intptr_t)index;
}

int _q_app_forward_key_cb(Fl_Widget*, void*) { return Fl::event_key() == (int)Q_KEY_MENU ? 1 : 0; }

void _q_app_forward_init(_QApp* app) {
  for (int i = 0; i < kButtons; ++i) label_str[i] = str(kKindStrings[i]);
  forward_max_count = is_kp() ? 6 : 3;
  std::memset(_fwd_digit, 0, sizeof _fwd_digit);
  QAppCmLocked lock(app);
  // Done before the copy, so on this protocol row 4 opens with an empty number.
  if (is_kp()) set_number(app->forward, 3, "");
  // 22 of the 23 bytes are copied; the zeroed last one ends the text even when the number fills
  // its slot.
  for (int j = 0; j < forward_max_count; ++j) std::memcpy(_fwd_digit[j], app->forward->dest[j], kDigits - 1);
}
}  // namespace

// Keeps the second text by pointer, so the caller's string must live as long as the button.
Zn_Check_Button2::Zn_Check_Button2(int x, int y, int w, int h, char* label, char* second)
    : Zn_Check_Button(x, y, w, h, label), second_(second) {
  label_user_x(80);
}

void Zn_Check_Button2::draw() {
  Zn_Check_Button::draw();
  if (!second_) return;
  fl_font(labelfont(), labelsize());
  fl_color(Fl::focus() == this ? focus_labelcolor() : labelcolor());
  zn_draw_text(second_, x() + 50, y() + label_user_y(), w(), h(), align());
}

Fl_Window* app_forward_window(void*) {
  _QApp* app = q_app_get_handle();
  if (!app->forward) {
    q_assert_text("app->forward");
    return nullptr;
  }
  _q_app_forward_init(app);
  _cur_index = 0;
  const bool kp = is_kp();
  Fl_Group::current(nullptr);
  auto* w = new ForwardWindow(str(kStrTitle), 1);
  w->title()->use_icon_time_label(6, 1);
  g_count = kp ? 6 : 5;
  uint8_t on[kButtons];
  {
    QAppCmLocked lock(app);
    std::memcpy(on, app->forward->on, sizeof on);
  }
  bool any = false;
  for (uint8_t v : on) any = any || v;
  int copy = 0;
  for (int i = 0; i < g_count; ++i) {
    // Row 0 and, outside KP, row 4 have no number. The others take the copied numbers in turn:
    // rows 1 to 3 get 0 to 2, or on KP rows 1 to 5 get 0 to 4.
    const bool numbered = i >= 1 && (kp || i != kBusyNoAnswer);
    _fwd_label[i] = numbered && copy < forward_max_count ? _fwd_digit[copy++] : nullptr;
    auto* b = new Zn_Check_Button2(4, 49 + 39 * i, 312, 31, _fwd_label[i], label_str[i]);
    b->type(ZN_TOGGLE_BUTTON);
    b->set_toggle_block(1);
    b->style(2);
    b->align((Fl_Align)(FL_ALIGN_LEFT | FL_ALIGN_INSIDE));
    b->callback(_fwd_choice, (void*)(intptr_t)i);
    b->Zn_WidgetExt::when(FL_WHEN_ENTER_KEY);
    b->add_event_callback(_q_app_focus_in_cb, (void*)(intptr_t)i);
    if (numbered) b->value(on[i - 1] ? 1 : 0);
    _fwd_radio[i] = b;
  }
  // Both marks together are what busy_done leaves, so they show as the single row 4 rather than as
  // rows 2 and 3.
  if (!kp && on[1] && on[2]) {
    _fwd_radio[2]->value(0);
    _fwd_radio[3]->value(0);
    _fwd_radio[kBusyNoAnswer]->value(1);
  }
  if (!any) _fwd_radio[0]->value(1);
  w->scroll()->end();
  w->scroll()->softkey_enable(1);   // the soft keys at the edges pick a row
  w->end();
  w->add_window_callback(_q_app_forward_key_cb, nullptr);
  g_window = w;
  return w;
}

Zn_Check_Button2* q_app_forward_button(int i) { return i >= 0 && i < g_count ? _fwd_radio[i] : nullptr; }
