// The conference group list (see xol_app_conference.h): "New group" and the
// stored groups' names; a group opens its call window, the menu opens,
// edits, adds and deletes groups. Also the conference's start-up.
#include <FL/Fl.H>
#include <FL/Fl_Group.H>

#include <cstring>

#include "app/xol-app-conference/xol_app_conference.h"
#include "app/xol-app-int/xol_app_cm_req.h"
#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-mainmenu/xol_app_mainmenu.h"
#include "app/xol-app-message/xol_app_message.h"
#include "app/xol-app-pbook/xol_app_pbook_ui.h"
#include "cm/xol-cm-base/xol_cm.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "common/common-debug/q_assert.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "target/boot.h"

namespace {
// Builds the list window from the group store and routes its item callbacks and keys to the entry
// and call windows. Item 0 is the new-group entry and item i stands for stored group i - 1, a
// shift that the focus, menu and button code all rely on. A changed store is shown by building the
// window again: each build refills the file-scope item texts, and g_focus carries the selected
// item from one build to the next. Menu and delete actions finish in later callbacks, so the group
// they concern waits in g_menu_group or g_deleting until the answer arrives.
constexpr int kStrTitle = 149, kStrNewGroup = 136, kStrFull = 37, kStrDelete = 2, kStrDeleteAsk = 33,
              kStrDeleted = 27;
// One slot for each group the store can hold, plus the new-group item at index 0.
constexpr int kItems = Q_CONF_GROUP_MAX + 1;

int where_from = 1;
int g_focus = 0;   // survives between builds
char g_title[64];
char g_items[kItems][Q_CONF_NAME_SIZE + 32];
int g_item_count = 0;
char g_menu_text[4][64];
char* g_menu[4];

// The comma expression discards the result of add_reset_hook and yields true; the variable exists
// so that the hook is registered during static initialisation.
const bool g_reset_hook = (sim::add_reset_hook([] {
                             where_from = 1;
                             g_focus = 0;
                           }),
                           true);

QConfGroupDb* db() { return QConfGroupDb::GetInstance(); }

// Opens an entry or call window in front of the list, destroyed when left,
// the list its predecessor.
void open_over_list(QAppFactory f, void* arg) {
  Fl_Window* w = wm_add_app_force(f, arg);
  if (!w) return;
  wm_add_app_attr(w, 0, 1, app_confer_group_window);
  wm_set_focus(w);
  // the cursor waits in the first field
  Zn_Text* first = f == q_app_conf_register_window ? q_app_conf_entry_field(0)
                   : f == q_app_conf_new_window     ? q_app_conf_entry_field(1)
                                                    : q_app_conf_each_field(0);
  if (first) first->take_focus();
}

void new_group_menu() {
  // With Q_CONF_GROUP_MAX groups stored, only the notice appears and no entry window opens.
  if (db()->GetCount() >= Q_CONF_GROUP_MAX) {
    pbook_error_notice(kStrFull, nullptr, DIALOG_ICON_ALERT);
    return;
  }
  open_over_list(q_app_conf_register_window, (void*)(intptr_t)-1);
}

// The callback data is the item's index: item 3 opens the call window with store index 2.
void q_app_conf_grp_btn_cb(Fl_Widget*, void* data) {
  const int item = (int)(intptr_t)data;
  if (item == 0) open_over_list(q_app_conf_new_window, nullptr);
  else open_over_list(q_app_conf_each_window, (void*)(intptr_t)(item - 1));
}

// Other events, loss of focus included, leave g_focus alone, so it still names the chosen item
// while a menu or dialog has the keys.
void _q_app_conf_grp_focus_in_cb(Fl_Widget*, int event, void* index) {
  if (event == FL_FOCUS) g_focus = (int)(intptr_t)index;
}

// Runs when the deletion notice closes. The list with the old names is left first, then a new one
// is built from the store, in the way that matches how the list was entered.
void rebuild_cb(Fl_Widget*, void*) {
  wm_restore_window();
  if (where_from == 1) {
    Fl_Window* w = wm_add_app_force(app_confer_group_window, nullptr);
    if (!w) return;
    wm_add_app_attr(w, 0, 1, nullptr);
    wm_set_focus(w);
  } else {
    q_app_change_window(q_app_get_handle(), Q_APP_STATE_CONFERENCE);
  }
}

// Store index waiting for the delete confirmation, or -1 when none is.
int g_deleting = -1;

// Choice 0 confirms; any other answer leaves the store untouched.
void _q_app_conf_grp_remove(Fl_Widget*, void* choice) {
  if ((intptr_t)choice != 0 || g_deleting < 0) return;
  db()->Delete(g_deleting);
  g_deleting = -1;
  // The list has GetCount() + 1 items, so GetCount() is its last valid index. Deleting one of
  // three groups with item 3 focused leaves two groups: 3 >= 3 holds, and the focus moves to item
  // 2.
  if (g_focus >= db()->GetCount() + 1) g_focus = db()->GetCount();
  pbook_info_notice(kStrDeleted, rebuild_cb);
}

// Store index the open menu acts on, fixed when the menu opens; -1 marks the one-row menu that
// offers only a new group.
int g_menu_group = -1;

void _q_app_conf_grp_menu_cb(Fl_Widget*, void* data) {
  const int row = (int)(intptr_t)data;
  if (row < 0) return;
  // Row 0 means "new" in the one-row menu but "open" in the full one, so this case must be settled
  // before the switch.
  if (g_menu_group < 0) {
    if (row == 0) new_group_menu();
    return;
  }
  switch (row) {
    case 0: open_over_list(q_app_conf_each_window, (void*)(intptr_t)g_menu_group); break;
    case 1: open_over_list(q_app_conf_register_window, (void*)(intptr_t)g_menu_group); break;
    case 2: new_group_menu(); break;
    case 3:
      // The confirmation callback receives only the choice, so the index is kept here for it.
      g_deleting = g_menu_group;
      q_app_mesg_confirm(kStrDelete, kStrDeleteAsk, _q_app_conf_grp_remove);
      break;
    default: break;
  }
}

// Returns 1 for a key it has taken and 0 for one it leaves to others. The volume keys are taken
// without any action.
int _q_app_conf_grp_key_cb(Fl_Widget*, void*) {
  switch (Fl::event_key()) {
    case Q_KEY_VOL_UP:
    case Q_KEY_VOL_DOWN: return 1;
    case Q_KEY_MENU: {
      // The texts stand in the row order of _q_app_conf_grp_menu_cb (open, edit, new, delete);
      // changing one order means changing the other.
      const int ids[4] = {6, 1, 0, 2};
      for (int i = 0; i < 4; ++i) {
        pbook_copy(g_menu_text[i], sizeof g_menu_text[i], _q_strs_get(ids[i]));
        // The pointers are set again at every opening because the one-row case below redirects
        // g_menu[0].
        g_menu[i] = g_menu_text[i];
      }
      if (g_focus <= 0 || g_focus > db()->GetCount()) {
        g_menu_group = -1;
        g_menu[0] = g_menu_text[2];   // new
        q_dialog_menu(1, g_menu, _q_app_conf_grp_menu_cb, 4, 0);
      } else {
        g_menu_group = g_focus - 1;
        q_dialog_menu(4, g_menu, _q_app_conf_grp_menu_cb, 4, 0);
      }
      return 1;
    }
    case Q_KEY_ESCAPE:
      if (where_from == 1) {
        // Leaving is deferred until this handler has returned, since it can destroy the list that
        // is still handling the key.
        pbook_defer([](void*) { wm_restore_window(); }, nullptr);
        return 1;
      }
      q_app_conf_to_idle();
      return 1;
    case Q_KEY_CALL_END: q_app_conf_to_idle(); return 1;
    default: return 0;
  }
}
}  // namespace

Fl_Window* app_confer_group_window(void*) {
  const int count = db()->GetCount();
  pbook_copy(g_items[0], sizeof g_items[0], _q_strs_get(kStrNewGroup));
  char* labels[kItems];
  labels[0] = g_items[0];
  int n = 1;
  // A missing entry gets an empty text instead of being skipped, so item i + 1 keeps matching
  // store index i.
  for (int i = 0; i < count && n < kItems; ++i, ++n) {
    const QConfGroupData* g = db()->GetAt(i);
    pbook_copy(g_items[n], sizeof g_items[n], g ? g->GetName() : "");
    labels[n] = g_items[n];
  }
  g_item_count = n;
  pbook_copy(g_title, sizeof g_title, _q_strs_get(kStrTitle));
  // FLTK adds a new widget to the current group; clearing it keeps this window from becoming a
  // child of another.
  Fl_Group::current(nullptr);
  auto* w = new Zn_Pbook_Window<Zn_App_Sub_Menu>(g_title, 1, n, 0);
  w->set_label(labels, n);
  if (w->title()) w->title()->use_icon_time_label(5, 1);
  w->menu_ind_enable(1, 7);
  w->set_common_callback(q_app_conf_grp_btn_cb, n, nullptr);
  for (int i = 0; i < n; ++i)
    if (auto* b = dynamic_cast<Zn_WidgetExt*>(w->nth_item(i)))
      b->add_event_callback(_q_app_conf_grp_focus_in_cb, (void*)(intptr_t)i);
  if (w->scroll()) w->scroll()->add_window_callback(_q_app_conf_grp_key_cb, nullptr);
  // The store may have shrunk since g_focus was set. n is at least 1, so the result is never below
  // 0.
  if (g_focus >= n) g_focus = n - 1;
  w->focus_row = g_focus;
  w->end();
  return w;
}

void set_confer_restore_entry(int entry) { where_from = entry; }

const char* q_app_conf_grp_item(int i) { return i >= 0 && i < g_item_count ? g_items[i] : nullptr; }

void q_app_conf_to_idle() {
  _QApp* app = q_app_get_handle();
  app->idle_win = app->default_idle_win;
  q_app_change_window(app, Q_APP_STATE_IDLE);
}

void q_app_conf_post_set(const char* const numbers[Q_CONF_MEMBER_MAX]) {
  // The buffer starts zeroed and only the characters of each number are copied, so the rest of
  // every slot stays zero.
  uint8_t m[4 + Q_CONF_MEMBER_MAX * Q_CONF_NUMBER_SIZE] = {};
  for (int i = 0; i < Q_CONF_MEMBER_MAX; ++i) {
    char n[Q_CONF_NUMBER_SIZE];
    pbook_copy(n, sizeof n, numbers[i] ? numbers[i] : "");
    std::memcpy(m + 4 + i * Q_CONF_NUMBER_SIZE, n, std::strlen(n));
  }
  q_simplemsg_send_with_name(0, "conf-call", Q_SIMPLEMSG_CMD('s', 'e', 't', 0), m, sizeof m);
}

// Can be called repeatedly: the registrations are made again, while the call window is built only
// if there is none yet.
int q_app_conference_init() {
  q_app_mainmenu_register_app(Q_APP_MENU_CONFERENCE, app_confer_group_window);
  QAppScreens s{};
  s.confer_group_window = app_confer_group_window;
  s.set_confer_restore_entry = set_confer_restore_entry;
  q_app_register_screens(&s);
  // built once, unfocused, for the whole run
  if (!q_app_conf_call_win()) wm_add_app(q_app_conf_call_window);
  return 0;
}
