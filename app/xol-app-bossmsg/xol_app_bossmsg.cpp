// The executive/secretary texts (see xol_app_bossmsg.h).
#include "app/xol-app-bossmsg/xol_app_bossmsg.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "app_lib/xol-app-bossmsg/q_app_boss_db.h"
#include "app/xol-app-main/xol_app_cm_ind.h"
#include "app/xol-app-message/xol_app_sms_ind.h"
#include "common/common-debug/q_assert.h"
#include "common/common-txtdb/q_strs.h"
#include "cm/xol-cm-state/xol_cm_call.h"
#include "gui/gui-widget/app-widget/src/zn_app_dialog.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "sal/sal-sal/sal-common/q_os_time.h"
#include "target/boot.h"

namespace {
// Takes a partner's text from reception to reply. A received text is matched to a partner by
// number, formatted for the pop-up, stored, counted as unread and then shown. The reply button
// ticks that partner in the executive/secretary record and starts the send selection, which opens
// the text window when there is a single partner and the partner window otherwise. The latest
// pop-up and its partner are held in globals, and access to the shared record goes through the
// lock helpers here.
constexpr int kNoPartner = Q_CM_EXEC_PARTNERS;
constexpr int kPopupText = 100;   // 99 bytes and the NUL

_QBoss g_rx{};
char g_popup[kPopupText];
int g_partner = kNoPartner;
Zn_App_Dialog* g_dialog = nullptr;
int g_on = 0;
QAppBossScreens g_screens{};

// Leaves g_screens alone, so after the reset hook the registered windows can still be opened; the
// power-on reset clears them separately.
void forget() {
  g_rx = _QBoss{};
  g_popup[0] = 0;
  g_partner = kNoPartner;
  g_dialog = nullptr;
  g_on = 0;
}
const bool g_reset_hook = (sim::add_reset_hook([] { forget(); }), true);

char* str(int id) { return const_cast<char*>(_q_strs_get(id)); }

void lock(_QApp* app) {
  // Without a mutex the access goes ahead unlocked, and unlock makes the same test so that the
  // pair stays balanced.
  if (app->app_cm_mutex) q_vxworks_mutex_lock(app->app_cm_mutex);
}
void unlock(_QApp* app) {
  if (app->app_cm_mutex) q_vxworks_mutex_unlock(app->app_cm_mutex);
}

// The tick of partner i is a 32-bit value inside the reserved bytes: partner 2 uses bytes 8 to 11.
// memcpy avoids relying on the alignment of a byte array.
void set_sel(QCmExecSecr* e, int i, uint32_t v) { std::memcpy(e->reserved + 4 * i, &v, 4); }

void copy_text(char* to, size_t size, const char* from) {
  // A null source gives an empty text and a long one is cut to size - 1 bytes. size must be at
  // least 1, or the subtraction would wrap.
  size_t n = from ? strnlen(from, size - 1) : 0;
  if (n) std::memcpy(to, from, n);
  to[n] = 0;
}

// The time log of a reception: the local time by the time format (string 54).
void time_log(uint32_t now, char* out, size_t size) {
  QTm t{};
  q_os_localtime(&now, &t);
  std::tm tm{};
  tm.tm_sec = t.tm_sec;
  tm.tm_min = t.tm_min;
  tm.tm_hour = t.tm_hour;
  tm.tm_mday = t.tm_mday;
  tm.tm_mon = t.tm_mon;
  tm.tm_year = t.tm_year;
  tm.tm_wday = t.tm_wday;
  tm.tm_yday = t.tm_yday;
  // strftime returns 0 when the result does not fit and then leaves the buffer undefined, so it is
  // made an empty string.
  if (std::strftime(out, size, _q_strs_get(54), &tm) == 0) out[0] = 0;
}

void destructor_cb(Fl_Widget* w) {
  // Each pop-up raised the counter once, so each one lowers it, even when it is no longer the
  // tracked one.
  JwCmProtectDialogSet(0);
  // the module tracks the latest pop-up: an earlier one closing leaves it
  if (w != g_dialog) return;
  g_on = 0;
  g_dialog = nullptr;
}

void _q_app_bossmsg_reply_btn_cb(Fl_Widget*, void* index) {
  _QApp* app = q_app_get_handle();
  const int button = (int)(intptr_t)index;
  if (button == 0) {
    if (g_partner >= kNoPartner || !app->exec_secr) {
      q_assert_text("0");
      return;
    }
    lock(app);
    // Exactly one partner stays ticked. The start call below passes clear as 0, because clearing
    // would wipe this choice again.
    for (int i = 0; i < Q_CM_EXEC_PARTNERS; ++i) set_sel(app->exec_secr, i, i == g_partner ? 1 : 0);
    unlock(app);
    q_app_bossmsg_start(app, 1, 0);
  } else if (button == 1 && focus_rcv_store) {
    _q_app_sms_window_restore();
  }
}

void _q_app_bossmsg_show() {
  JwCmProtectDialogSet(1);
  char* names[2] = {str(507), str(9)};
  Zn_App_Dialog* d = q_dialog_select(str(555), g_popup, 2, names, 0, _q_app_bossmsg_reply_btn_cb, 0, 0, 1);
  if (!d) {
    // No pop-up means no destructor callback, so the raise above is taken back here.
    JwCmProtectDialogSet(0);
    return;
  }
  d->dialog_destructor_callback(destructor_cb);
  g_dialog = d;
  g_on = 1;
  d->end();
  d->show();
}
}  // namespace

int q_app_bossmsg_recv_msg(_QApp* app, const char* tel_number, const char* message) {
  if (!app) app = q_app_get_handle();
  char number[Q_APP_EXEC_SECR_TEL_MAX + 1], text[Q_APP_TEXT_MSG_DATA_MAX + 1];
  copy_text(number, sizeof number, tel_number);
  copy_text(text, sizeof text, message);
  const uint32_t now = q_os_time();
  char when[40];
  time_log(now, when, sizeof when);
  int k = kNoPartner;
  char name[12] = {};
  if (!app->exec_secr) {
    q_assert_text("app->exec_secr");
  } else {
    lock(app);
    // The first match wins. Places without a number are passed over, so a text with an empty
    // number matches no partner.
    for (int i = 0; i < Q_CM_EXEC_PARTNERS && k == kNoPartner; ++i)
      if (app->exec_secr->partner_tel[i][0] && std::strcmp(app->exec_secr->partner_tel[i], number) == 0) k = i;
    // The name is copied while the lock is held, because the record is not read again after the
    // unlock.
    if (k < kNoPartner) copy_text(name, sizeof name, app->exec_secr->partner_name[k]);
    unlock(app);
  }
  if (k < kNoPartner)
    std::snprintf(g_popup, sizeof g_popup, "%s\n%s\n%s %s(%s)", text, when, _q_strs_get(526), name, number);
  else
    std::snprintf(g_popup, sizeof g_popup, "%s\n%s\n%s %s", text, when, _q_strs_get(526), number);
  // Set before the pop-up is shown, as the reply button reads it. It keeps its value after the
  // pop-up closes, until the next text or a reset.
  g_partner = k;
  g_rx = _QBoss{};
  g_rx.id = Q_BOSS_NEW_ID;
  g_rx.new_flag = 1;
  g_rx.time = now;
  copy_text(g_rx.message, sizeof g_rx.message, text);
  copy_text(g_rx.tel_number, sizeof g_rx.tel_number, number);
  copy_text(g_rx.name, sizeof g_rx.name, name);
  // the store of ten lets its oldest text give way
  if (q_app_boss_write(&g_rx) != 0) q_assert_text("0");
  // The new text changes the unread count, so the settings record is brought up to date after the
  // write.
  _q_app_boss_reserved_init();
  _q_app_bossmsg_show();
  return 0;
}

int q_app_bossmsg_start(_QApp* app, int mode, int clear) {
  if (mode != 0 && mode != 1) {
    q_assert_text("(mode == 0) || (mode == 1)");
    return 0;
  }
  if (mode != 1) return 0;
  if (!app) app = q_app_get_handle();
  if (app->current_window == Q_APP_STATE_CALL) app->soft_focus_keep = 1;
  bool single = false;
  if (!app->exec_secr) {
    q_assert_text("app->exec_secr");
  } else {
    lock(app);
    if (clear)
      for (int i = 0; i < Q_CM_EXEC_PARTNERS; ++i) set_sel(app->exec_secr, i, 0);
    // one partner place holding a number, wherever it is, is a single partner
    int count = 0, only = 0;
    for (int i = 0; i < Q_CM_EXEC_PARTNERS; ++i)
      if (app->exec_secr->partner_tel[i][0]) {
        ++count;
        only = i;
      }
    single = count == 1;
    // With a sole partner in place 2, count is 1 and only is 2: that place is ticked here and the
    // partner window is skipped.
    if (single) set_sel(app->exec_secr, only, 1);
    unlock(app);
  }
  QAppFactory f = single ? g_screens.message_select_window : g_screens.partner_select_window;
  if (!f) return 0;
  // built anew: the window manager destroys an open one first
  Fl_Window* w = wm_add_app_force(f, nullptr);
  if (!w) return 0;
  wm_add_app_attr(w, 0, 0, nullptr);
  wm_set_focus(w);
  return 0;
}

void boss_msg_destroy() {
  if (g_on && g_dialog) g_dialog->destroy();
}

int is_boss_msg_on() { return g_on; }

void _q_app_boss_reserved_init() {
  _QApp* app = q_app_get_handle();
  // Counted before the lock is taken, which keeps the locked part down to one store.
  int n = q_app_boss_unread_count();
  if (!app->phone_setup) return;
  lock(app);
  app->phone_setup->boss_msg_count = (uint32_t)n;
  unlock(app);
}

void q_app_bossmsg_init() {
  QAppScreens s{};
  s.is_boss_msg_on = is_boss_msg_on;
  s.boss_msg_destroy = boss_msg_destroy;
  q_app_register_screens(&s);
}

void q_app_bossmsg_register_screens(const QAppBossScreens* s) {
  if (!s) {
    // Null forgets both windows, whereas a null entry in a given structure keeps the one
    // registered earlier.
    g_screens = QAppBossScreens{};
    return;
  }
  if (s->partner_select_window) g_screens.partner_select_window = s->partner_select_window;
  if (s->message_select_window) g_screens.message_select_window = s->message_select_window;
}

const char* q_app_bossmsg_popup_text() { return g_popup; }
int q_app_bossmsg_partner() { return g_partner; }
void q_app_bossmsg_power_on_reset() {
  // Destroyed before forget, which would lose the pointer to a pop-up still open.
  if (g_dialog) g_dialog->destroy();
  forget();
  g_screens = QAppBossScreens{};
}
