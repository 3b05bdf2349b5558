// The start of the other idle screens: their factories registered with the
// registration and the window switch, and the shortcuts they share.
#include "app/xol-app-idle/xol_app_idle_more.h"

#include <cstring>
#include <set>
#include <string>

#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-main/xol_app_cm_ind.h"
#include "app/xol-app-regist/xol_app_regist.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "gui/gui-widget/varesco/src/zn_scroll_box.h"
#include "target/boot.h"

namespace {
// The mailboxes registered in this run.
std::set<std::string> g_registered;
const bool g_reset_hook = (sim::add_reset_hook([] { g_registered.clear(); }), true);
}  // namespace

void q_app_idle_more_register(const char* name, int32_t (*cb)(intptr_t, intptr_t, uint32_t, void*, int32_t)) {
  if (!g_registered.insert(name).second) return;
  q_simplemsg_register(name, cb, (intptr_t)q_app_get_handle());
}

void q_app_idle_more_copy(char* to, const char* from, size_t room) {
  if (!to || room == 0) return;
  std::memset(to, 0, room);
  std::string s = zn_bounded_copy(from, room - 1);
  std::memcpy(to, s.data(), s.size());
}

int q_app_idle_more_init() {
  // the first registration builds the permanent ones
  QAppPermanentWindows w{};
  w.speeddial_window = app_speeddial_window;
  w.hotel_window = app_hotel_window;
  w.aom_window = app_aom_window;
  w.soft_window = app_soft_window;
  q_app_regist_register_windows(&w);
  // the idle switch builds the executive/secretary screen while the mode is on
  QAppScreens s{};
  s.boss_status_window = app_boss_status_window;
  s.boss_status_window_free = app_boss_status_window_freehandle;
  q_app_register_screens(&s);
  return 0;
}

int q_app_idle_more_shortcut(int key, int state, int menu_barred) {
  _QApp* app = q_app_get_handle();
  if (key == (int)Q_KEY_MENU) {
    if (app->current_window != menu_barred)
      q_simplemsg_send_with_name(0, "idle-menu", Q_SIMPLEMSG_CMD('m', 'e', 'n', 'u'), nullptr, 0);
    return 1;
  }
  if (key == (int)Q_KEY_SEND) {
    if (state == (int)Q_KEY_STATE_LONG)
      q_simplemsg_send_with_name(0, "idle-pb", Q_SIMPLEMSG_CMD('l', 'o', 'n', 'g'), nullptr, 0);
    else if (app->current_window == Q_APP_STATE_IDLE)
      q_simplemsg_send_with_name(0, "idle-pb", Q_SIMPLEMSG_CMD('s', 'h', 'o', 'r'), nullptr, 0);
    return 1;
  }
  return 0;
}
