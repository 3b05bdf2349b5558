// The executive/secretary send selection (see xol_app_bossmsg_sel.h). A
// partner place without a number gets no button, so with an empty middle
// place button k still stands for the k-th place that holds a number.
#include "app/xol-app-bossmsg/xol_app_bossmsg_sel.h"

#include <FL/Fl.H>

#include <cstdio>
#include <cstring>

#include "app/xol-app-bossmsg/xol_app_bossmsg.h"
#include "app/xol-app-int/xol_app_cm_req.h"
#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-setup.h"
#include "cm/xol-cm-state/xol_cm_call.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "common/common-debug/q_assert.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/app-widget/src/zn_app_dialog.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_button.h"
#include "gui/gui-widget/varesco/src/zn_scroll.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "target/boot.h"

namespace {
// Leads the user from ticking partners to sending one of the stored texts. The partner window
// shows the places that hold a number, and Next writes the ticks back to the record and opens the
// text window. There a row or the menu sends a text by posting its index to the text-call queue,
// while editing and deleting change the shared text record and post a notice. Rows are addressed
// through g_focus, which the focus callback keeps up to date. Both windows hold the protect-dialog
// counter while shown, and their destructors clear the globals that point into them.
constexpr int kText = 17;   // 16 bytes and the NUL
constexpr int kLabel = 12;  // a name of 11 bytes, or a number of 8, and the NUL
constexpr int kPriority = 4;
enum {
  kStrEdit = 1, kStrDelete = 2, kStrInfo = 8, kStrNext = 17, kStrDeleted = 27, kStrChanged = 29, kStrDeleteAsk = 33,
  kStrNoneTicked = 46, kStrEditTitle = 442, kStrSend = 512, kStrPartners = 551, kStrTexts = 552, kStrSent = 553,
  kStrTextNumber = 554,
};

// partner selection
int g_partners = 0;
// Maps button k to its partner place. With numbers in places 0 and 2 it holds 0 and 2, so the
// second button stands for place 2.
int g_place[Q_CM_EXEC_PARTNERS];
char g_partner_label[Q_CM_EXEC_PARTNERS][kLabel];
Zn_Check_Button* g_partner_btn[Q_CM_EXEC_PARTNERS];
Zn_Button* g_next = nullptr;
Fl_Window* g_secr_window = nullptr;
// text selection
char g_texts[Q_APP_BOSS_TEXTS][kText];
Zn_Button* g_text_btn[Q_APP_BOSS_TEXTS];
int g_focus = 0;   // kept from one build to the next
char g_title[50];
char g_dialog_title[50];
Zn_Title_Label* g_title_label = nullptr;
Zn_Scroll* g_scroll = nullptr;
Fl_Window* g_msg_window = nullptr;
Zn_App_Dialog_Input* g_edit = nullptr;
char* g_menu[3];

const bool g_reset_hook = (sim::add_reset_hook([] {
                             g_secr_window = g_msg_window = nullptr;
                             g_next = nullptr;
                             g_title_label = nullptr;
                             g_scroll = nullptr;
                             g_edit = nullptr;
                             g_partners = 0;
                             g_focus = 0;
                             for (auto*& b : g_partner_btn) b = nullptr;
                             for (auto*& b : g_text_btn) b = nullptr;
                           }),
                           true);

char* str(int id) { return const_cast<char*>(_q_strs_get(id)); }

// Reads the 32-bit tick of place i from the reserved bytes; place 1 starts at byte 4. Callers hold
// the lock.
uint32_t get_sel(const QCmExecSecr* e, int i) {
  uint32_t v;
  std::memcpy(&v, e->reserved + 4 * i, 4);
  return v;
}
void put_sel(QCmExecSecr* e, int i, uint32_t v) { std::memcpy(e->reserved + 4 * i, &v, 4); }

char* text_of(_QApp* app, int i) { return reinterpret_cast<char*>(app->text_msg + kText * i); }

// Copies a field that may lack a NUL. field limits how far the source is read and room how much is
// written: a field of 11 in a room of 12 gives up to 11 bytes, a field of 17 in a room of 17 gives
// up to 16. The memset supplies the NUL, and room must be at least 1.
void copy_bounded(char* to, size_t room, const char* from, size_t field) {
  std::memset(to, 0, room);
  const size_t n = strnlen(from, field < room ? field : room - 1);
  std::memcpy(to, from, n < room ? n : room - 1);
}

// While shown, a selection window holds the protect-dialog counter raised
// once; hidden or destroyed, it lets it go.
template <class Base>
class CountedWindow : public Base {
 public:
  using Base::Base;
  ~CountedWindow() override { lower(); }
  void show() override {
    // show can be called again on a window already visible; raised_ keeps the counter at one raise
    // for one lower.
    if (!raised_) {
      raised_ = true;
      JwCmProtectDialogSet(1);
    }
    Base::show();
    Fl_Widget* f = Fl::focus();
    // A focus already inside the window is left alone. Otherwise the text window goes to its
    // remembered row and the partner window, whose focus_row stays -1, to first_focus.
    if (!f || !this->contains(f)) {
      if (focus_row >= 0 && this->scroll() && focus_row < this->scroll()->children())
        this->scroll()->scroll_to_index(focus_row);
      else if (first_focus) first_focus->take_focus();
    }
  }
  void hide() override {
    lower();
    Base::hide();
  }
  int focus_row = -1;
  Fl_Widget* first_focus = nullptr;

 private:
  // Reached from both hide and the destructor, so a second call must not lower the counter again.
  void lower() {
    if (!raised_) return;
    raised_ = false;
    JwCmProtectDialogSet(0);
  }
  bool raised_ = false;
};

class SecrWindow : public CountedWindow<Zn_App_Window> {
 public:
  using CountedWindow<Zn_App_Window>::CountedWindow;
  ~SecrWindow() override {
    // The globals may already belong to a newer window, which must keep its pointers and partner
    // count.
    if (g_secr_window != this) return;
    g_secr_window = nullptr;
    g_next = nullptr;
    g_partners = 0;
    for (auto*& b : g_partner_btn) b = nullptr;
  }
};

class MsgWindow : public CountedWindow<Zn_App_Window> {
 public:
  using CountedWindow<Zn_App_Window>::CountedWindow;
  ~MsgWindow() override {
    if (g_msg_window != this) return;
    g_msg_window = nullptr;
    g_title_label = nullptr;
    g_scroll = nullptr;
    for (auto*& b : g_text_btn) b = nullptr;
  }
};

// Escape stops the selection (the call manager ends it); Call end goes back
// to the screen of the current state.
int selection_keys(Fl_Widget*, void* consume_menu) {
  if (ZnFl::event_key_status() != 0) return 0;
  _QApp* app = q_app_get_handle();
  switch (Fl::event_key()) {
    case Q_KEY_ESCAPE: q_app_cm_req_text_stop(app); return 1;
    case Q_KEY_CALL_END: q_app_change_window(app, app->current_window); return 1;
    case Q_KEY_MENU: return consume_menu ? 1 : 0;
    default: return 0;
  }
}

void info(const char* title, int text) {
  Zn_App_Dialog* d =
      q_dialog_info(const_cast<char*>(title), str(text), nullptr, 2, DIALOG_ICON_INFO, 0, 0, 10, kPriority, 0);
  // The sent notice takes no keys, unlike the other notices shown through here.
  if (d && text == kStrSent) d->key_enabled(0);
}

// Rows count from 0 and titles from 1: row 0 is shown as text 1. The static buffer is overwritten
// by the next call.
const char* numbered_title(int i) {
  std::snprintf(g_dialog_title, sizeof g_dialog_title, "%s %d", _q_strs_get(kStrTextNumber), i + 1);
  return g_dialog_title;
}

// The edit command goes out without data; another command carries the index as one int.
void post(uint32_t command, int index) {
  int v = index;
  q_simplemsg_send_with_name(0, "text-call", command, command == Q_SIMPLEMSG_CMD('e', 'd', 'i', 't') ? nullptr : &v,
                             command == Q_SIMPLEMSG_CMD('e', 'd', 'i', 't') ? 0 : (int32_t)sizeof v);
}

// Takes the lock itself, so edit_done and delete_cb close their locked block before calling it.
void relabel() {
  _QApp* app = q_app_get_handle();
  QAppCmLocked lock(app);
  for (int i = 0; i < Q_APP_BOSS_TEXTS; ++i) copy_bounded(g_texts[i], kText, text_of(app, i), kText);
}

// ---------------------------------------------------------------- partners
void next_cb(Fl_Widget*, void*) {
  _QApp* app = q_app_get_handle();
  if (!app->exec_secr) return;
  int ticked = 0;
  {
    QAppCmLocked lock(app);
    // Every place is cleared first, so a place without a button cannot keep an old tick. The loop
    // after it then writes the ticks of the visible buttons to their places.
    for (int p = 0; p < Q_CM_EXEC_PARTNERS; ++p) put_sel(app->exec_secr, p, 0);
    for (int k = 0; k < g_partners; ++k) {
      const int on = g_partner_btn[k] && g_partner_btn[k]->value() ? 1 : 0;
      put_sel(app->exec_secr, g_place[k], (uint32_t)on);
      ticked += on;
    }
  }
  // The record then holds no tick at all, and the partner window stays open for another try.
  if (ticked == 0) {
    info(str(kStrInfo), kStrNoneTicked);
    return;
  }
  Fl_Window* w = wm_add_app(app_bossmsg_sel_msg_window);
  if (!w) return;
  wm_add_app_attr(w, 0, 1, nullptr);
  wm_set_focus(w);
}

// ---------------------------------------------------------------- texts
void _q_app_sel_title(Fl_Widget*, void*) {
  // Either pointer may be null once the text window is gone.
  if (!g_scroll || !g_title_label) return;
  std::snprintf(g_title, sizeof g_title, "%s (%d/%d)", _q_strs_get(kStrTexts), g_scroll->current_page() + 1,
                g_scroll->total_page());
  g_title_label->value(g_title);
  g_title_label->redraw();
}

void send_text(int i) {
  // The posted index is zero-based, while the notice shows the number one higher.
  post(Q_SIMPLEMSG_CMD('s', 'e', 'l', 0), i);
  info(numbered_title(i), kStrSent);
}

void text_cb(Fl_Widget*, void* index) { send_text((int)(intptr_t)index); }

void text_focus(Fl_Widget*, int event, void* index) {
  if (event == FL_FOCUS) g_focus = (int)(intptr_t)index;
}

void edit_gone(Fl_Widget* w) {
  // Takes back the raise made in open_edit for this dialog, whether or not it is still the tracked
  // one.
  JwCmProtectDialogSet(0);
  if (w == g_edit) g_edit = nullptr;
}

struct EditEntry {
  int enter;
  char text[kText];
};
EditEntry g_entry;

void edit_done(void* dialog) {
  // A timeout for a dialog already gone or replaced ends here; the pointer is compared and never
  // followed.
  if (dialog != g_edit || !g_edit) return;
  g_edit->destroy();
  // Escape has closed the dialog by now, and the record is left as it was.
  if (!g_entry.enter) return;
  _QApp* app = q_app_get_handle();
  const int i = g_focus;
  {
    QAppCmLocked lock(app);
    copy_bounded(text_of(app, i), kText, g_entry.text, kText);
  }
  // Posted after the lock is released and the new text is in the record.
  post(Q_SIMPLEMSG_CMD('e', 'd', 'i', 't'), 0);
  relabel();
  if (g_text_btn[i]) g_text_btn[i]->redraw();
  info(numbered_title(i), kStrChanged);
}

// Other keys leave the dialog open. The text is copied now because edit_done destroys the input
// before using it, and the destruction waits for the timeout because this code still runs in the
// input's own callback.
void edit_cb(Fl_Widget* w, void* dialog) {
  const int key = Fl::event_key();
  if (key != (int)Q_KEY_ENTER && key != (int)Q_KEY_ESCAPE) return;
  g_entry.enter = key == (int)Q_KEY_ENTER;
  copy_bounded(g_entry.text, kText, static_cast<Zn_Text*>(w)->get_text(), kText);
  Fl::add_timeout(0.0, edit_done, dialog);
}

void open_edit() {
  _QApp* app = q_app_get_handle();
  char start[kText];
  {
    QAppCmLocked lock(app);
    // Copied under the lock into a local buffer, so the dialog is built without holding the mutex.
    copy_bounded(start, kText, text_of(app, g_focus), kText);
  }
  if (g_edit) g_edit->destroy();
  auto* d = new Zn_App_Dialog_Input(DIALOG_INPUT_ONE, str(kStrEditTitle), nullptr);
  Zn_Text* t = d->textbox1();
  t->set_maxbytes(kText - 1);
  t->set_text(start);
  d->add_textbox1_callback(edit_cb, d);
  d->mode_window_enable(1);
  d->dialog_destructor_callback(edit_gone);
  d->end();
  // Raised once for each dialog, with edit_gone already set as the callback that lowers it.
  JwCmProtectDialogSet(1);
  g_edit = d;
  d->show();
  t->take_focus();
}

void delete_cb(Fl_Widget*, void* answer) {
  // Answer 0 confirms the deletion; with another one the text stays.
  if ((intptr_t)answer != 0) return;
  _QApp* app = q_app_get_handle();
  const int i = g_focus;
  {
    QAppCmLocked lock(app);
    // A zero first byte is enough: copy_bounded stops there and leaves the label empty.
    text_of(app, i)[0] = 0;
  }
  post(Q_SIMPLEMSG_CMD('e', 'd', 'i', 't'), 0);
  relabel();
  if (g_text_btn[i]) g_text_btn[i]->redraw();
  info(numbered_title(i), kStrDeleted);
}

// The item numbers follow the order in which msg_keys fills g_menu, so the two must change
// together.
void menu_cb(Fl_Widget*, void* item) {
  switch ((int)(intptr_t)item) {
    case 0: send_text(g_focus); break;
    case 1: open_edit(); break;
    case 2:
      q_dialog_yes_no(const_cast<char*>(numbered_title(g_focus)), str(kStrDeleteAsk), nullptr, nullptr, 0, delete_cb, 0,
                      kPriority, 0);
      break;
    default: break;
  }
}

int msg_keys(Fl_Widget* w, void*) {
  if (ZnFl::event_key_status() == 0 && Fl::event_key() == (int)Q_KEY_MENU) {
    g_menu[0] = str(kStrSend);
    g_menu[1] = str(kStrEdit);
    g_menu[2] = str(kStrDelete);
    q_dialog_menu(3, g_menu, menu_cb, kPriority, 0);
    return 1;
  }
  // Escape and Call end are handled as in the partner window; null lets an unhandled Menu event
  // pass on.
  return selection_keys(w, nullptr);
}
}  // namespace

Fl_Window* app_bossmsg_sel_secr_window(void*) {
  _QApp* app = q_app_get_handle();
  if (!app->exec_secr) {
    q_assert_text("app->exec_secr");
    return nullptr;
  }
  uint32_t ticks[Q_CM_EXEC_PARTNERS] = {};
  g_partners = 0;
  {
    QAppCmLocked lock(app);
    const QCmExecSecr* e = app->exec_secr;
    for (int p = 0; p < Q_CM_EXEC_PARTNERS; ++p) {
      // Skipped places make button numbers and place numbers differ, so ticks and labels are
      // stored by button while g_place keeps the place.
      if (!e->partner_tel[p][0]) continue;
      const bool named = e->partner_name[p][0] != 0;
      // A partner without a name is labelled with its number. The size of the chosen field is
      // passed along because the name and the number may fill theirs without a NUL.
      copy_bounded(g_partner_label[g_partners], kLabel, named ? e->partner_name[p] : e->partner_tel[p],
                   named ? sizeof e->partner_name[p] : sizeof e->partner_tel[p]);
      ticks[g_partners] = get_sel(e, p);
      g_place[g_partners++] = p;
    }
  }
  // No group may be open here, or FLTK would add the new window to it as a child.
  Fl_Group::current(nullptr);
  auto* w = new SecrWindow(str(kStrPartners), 0);
  w->title()->label_user_x(12);
  w->title()->use_icon_time_label(0, 0);
  for (int k = 0; k < g_partners; ++k) {
    // Buttons are 30 apart and 27 high: button 0 starts at 50 and button 1 at 80.
    auto* b = new Zn_Check_Button(4, 50 + 30 * k, 312, 27, g_partner_label[k]);
    b->type(ZN_TOGGLE_BUTTON);
    b->style(2);
    b->align((Fl_Align)(FL_ALIGN_LEFT | FL_ALIGN_INSIDE));
    b->value(ticks[k] ? 1 : 0);
    g_partner_btn[k] = b;
  }
  // Buttons of an earlier, longer list must not stay reachable through the array.
  for (int k = g_partners; k < Q_CM_EXEC_PARTNERS; ++k) g_partner_btn[k] = nullptr;
  g_next = new Zn_Button(4, 205, 92, 30, str(kStrNext));
  g_next->labelfont(10);
  g_next->align((Fl_Align)(FL_ALIGN_CENTER | FL_ALIGN_INSIDE));
  g_next->box((Fl_Boxtype)2);
  g_next->color(fl_rgb_color(172, 172, 172));
  g_next->callback(next_cb, nullptr);
  g_next->Zn_WidgetExt::when(FL_WHEN_ENTER_KEY);
  w->end();
  // With no partner to tick, the focus falls on Next.
  w->first_focus = g_partners ? static_cast<Fl_Widget*>(g_partner_btn[0]) : g_next;
  w->add_window_callback(selection_keys, (void*)1);
  g_secr_window = w;
  return w;
}

Fl_Window* app_bossmsg_sel_msg_window(void*) {
  _QApp* app = q_app_get_handle();
  if (!app->text_msg) {
    q_assert_text("app->text_msg");
    return nullptr;
  }
  // A starting title; the scroll's callback later writes the real page numbers.
  std::snprintf(g_title, sizeof g_title, "%s (1/2)", _q_strs_get(kStrTexts));
  // Fills the label buffers before the buttons are built on them.
  relabel();
  Fl_Group::current(nullptr);
  auto* w = new MsgWindow(g_title, 1);
  w->title()->label_user_x(12);
  g_title_label = w->title();
  g_scroll = w->scroll();
  for (int i = 0; i < Q_APP_BOSS_TEXTS; ++i) {
    auto* b = new Zn_Button(4, 49 + 39 * i, 312, 31, g_texts[i]);
    b->labelfont(10);
    b->align((Fl_Align)(FL_ALIGN_LEFT | FL_ALIGN_INSIDE));
    b->callback(text_cb, (void*)(intptr_t)i);
    b->Zn_WidgetExt::when(FL_WHEN_ENTER_KEY);
    b->add_event_callback(text_focus, (void*)(intptr_t)i);
    g_text_btn[i] = b;
  }
  g_scroll->end();
  g_scroll->softkey_enable(1);
  w->end();
  g_scroll->callback(_q_app_sel_title, nullptr);
  w->menu_ind_enable(1, 7);
  w->add_window_callback(msg_keys, nullptr);
  // g_focus indexes the text record and the buttons without further checks elsewhere, so it is
  // brought into range before the window is used.
  if (g_focus < 0 || g_focus >= Q_APP_BOSS_TEXTS) g_focus = 0;
  w->focus_row = g_focus;
  g_msg_window = w;
  return w;
}

void q_app_bossmsg_sel_init() {
  // The order follows the structure: the partner window first, then the text window.
  QAppBossScreens s{app_bossmsg_sel_secr_window, app_bossmsg_sel_msg_window};
  q_app_bossmsg_register_screens(&s);
}

int q_app_bossmsg_sel_partner_count() { return g_secr_window ? g_partners : 0; }
Fl_Widget* q_app_bossmsg_sel_partner_button(int i) {
  return g_secr_window && i >= 0 && i < g_partners ? g_partner_btn[i] : nullptr;
}
// Needs no window test, since the partner count returns to 0 when the window is destroyed; -1
// stands for no such button.
int q_app_bossmsg_sel_partner_place(int i) { return i >= 0 && i < g_partners ? g_place[i] : -1; }
Fl_Widget* q_app_bossmsg_sel_next_button() { return g_secr_window ? g_next : nullptr; }
const char* q_app_bossmsg_sel_msg_title() { return g_title; }
Fl_Widget* q_app_bossmsg_sel_msg_button(int i) {
  return g_msg_window && i >= 0 && i < Q_APP_BOSS_TEXTS ? g_text_btn[i] : nullptr;
}
