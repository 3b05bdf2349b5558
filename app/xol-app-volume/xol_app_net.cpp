// The network notices (see xol_app_net.h).
#include "app/xol-app-volume/xol_app_net.h"

#include <cstdio>

#include "app/xol-app-int/xol_app_cm_req.h"
#include "app/xol-app-main/xol_app_main.h"
#include "cm/xol-cm-base/xol_cm_if_msg.h"
#include "common/common-debug/q_assert.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "target/boot.h"
#include "vx_io.h"

namespace {
// Turns network events into notices, with one handle for each kind of notice. A handle is set when
// its dialog is made and cleared by the dialog's destructor callback, so it serves both as the "is
// it up" test and as the means to close it. Events reach the "cm-net" mailbox as four-character
// codes; the address conflict and the link error also carry a record, which is decoded first and
// answered through q_app_cm_req_indup. The no-response report comes from another task and is
// passed to the APP task before it touches a handle.
constexpr uint32_t C(char a, char b, char c, char d) { return Q_SIMPLEMSG_CMD(a, b, c, d); }

int is_warning_dialog_opened = 0;
Zn_App_Dialog* g_warning_dialog_handle = nullptr;
Zn_App_Dialog* ipdup_dialog = nullptr;
Zn_App_Dialog* netbind_dialog = nullptr;
Zn_App_Dialog* g_dlgNoAck = nullptr;
Zn_App_Dialog* g_dhcp = nullptr;
// Outlives the notice: q_app_net_view hands out this buffer even when no conflict is shown.
char _ip_dup_msg[160];

const bool g_reset_hook = (sim::add_reset_hook([] {
                             is_warning_dialog_opened = 0;
                             g_warning_dialog_handle = ipdup_dialog = netbind_dialog = g_dlgNoAck = g_dhcp = nullptr;
                           }),
                           true);

// Notices whose handle goes when they close.
void forget(Zn_App_Dialog*& handle, Fl_Widget* w) {
  // The comparison keeps the end of a replaced notice from clearing the handle of its successor.
  if (handle == w) handle = nullptr;
}
void ipdup_gone(Fl_Widget* w) { forget(ipdup_dialog, w); }
void netbind_gone(Fl_Widget* w) { forget(netbind_dialog, w); }
void noack_gone(Fl_Widget* w) { forget(g_dlgNoAck, w); }
void dhcp_gone(Fl_Widget* w) { forget(g_dhcp, w); }
void warning_gone(Fl_Widget* w) {
  if (g_warning_dialog_handle == w) g_warning_dialog_handle = nullptr;
  is_warning_dialog_opened = 0;
}

// A notice: keys swallowed (or disabled), its handle cleared when it closes.
Zn_App_Dialog* notice(char* title, char* text, int timeout, DialogIconType icon, int font, int priority,
                      void (*gone)(Fl_Widget*), bool keys_disabled) {
  Zn_App_Dialog* d = q_dialog_info(title, text, nullptr, timeout, icon, 0, 0, font, priority, 1);
  // The caller's handle then stays null, so the next event of that kind tries again.
  if (!d) return nullptr;
  if (keys_disabled) d->key_enabled(0);
  else d->add_window_callback([](Fl_Widget*, void*) { return 1; }, nullptr);
  // The key rule and this callback are set before the explicit show(), so the handle is cleared
  // however the notice ends.
  d->dialog_destructor_callback(gone);
  d->end();
  d->show();
  return d;
}

void _q_app_cm_ind_ip_dup(_QApp* app, const uint8_t* rec, int n) {
  QCmIndIpDup r;
  // A record that cannot be decoded gives neither a notice nor an answer.
  if (!q_cm_decode_ind_ip_dup(rec, (size_t)n, &r)) return;
  std::snprintf(_ip_dup_msg, sizeof _ip_dup_msg, "[IP]%s\n[MAC]%s\n*Please correct it\nand Rebooting Phone!\n", r.ip,
                r.mac);
  static char title[] = "IP conflict";
  // A new conflict replaces the open notice, because its addresses may differ.
  if (ipdup_dialog) ipdup_dialog->destroy();
  ipdup_dialog = notice(title, _ip_dup_msg, 0, DIALOG_ICON_NONE, 10, 4, ipdup_gone, false);
  q_app_cm_req_indup(app);
}

void _q_app_cm_ind_net_bind(_QApp* app, const uint8_t* rec, int n) {
  QCmIndWord w;
  // The values 0 to 2 select the texts 718 to 720; value 2 gives 720. For other values or an
  // undecodable record no notice is made, but the answer below is still sent.
  if (q_cm_decode_ind_word(rec, (size_t)n, &w) && w.value <= 2) {
    static char title[] = "Network Error", text[128];
    std::snprintf(text, sizeof text, "%s", _q_strs_get(718 + (int)w.value));
    if (netbind_dialog) netbind_dialog->destroy();
    netbind_dialog = notice(title, text, 0, DIALOG_ICON_NONE, 0, 4, netbind_gone, false);
  }
  q_app_cm_req_indup(app);
}

void WarningDialogOpen() {
  // Repeated reports of a pulled cable leave the first notice up.
  if (is_warning_dialog_opened) return;
  static char title[64], text[64];
  std::snprintf(title, sizeof title, "%s", _q_strs_get(7));
  // The wording is a literal and not an entry of the string table, so language 4 is told apart
  // here.
  std::snprintf(text, sizeof text, "%s", ZnFl::language() == 4 ? "LAN Unterbrechung" : "Lan Disconnected");
  g_warning_dialog_handle = notice(title, text, 0, DIALOG_ICON_ALERT, 10, 1, warning_gone, true);
  // The flag is raised only for a dialog that exists; after a failed creation the next event may
  // try again.
  if (g_warning_dialog_handle) is_warning_dialog_opened = 1;
}

void WarningDialogClose() {
  // The flag and the handle are not touched here: warning_gone clears both.
  if (is_warning_dialog_opened && g_warning_dialog_handle) g_warning_dialog_handle->destroy();
}

void dhcpChangeIP() {
  static char title[64], text[] = "[DHCP] IP Changed!!\nSystem Restart...";
  std::snprintf(title, sizeof title, "%s", _q_strs_get(7));
  if (g_dhcp) return;
  g_dhcp = notice(title, text, 0, DIALOG_ICON_ALERT, 0, 4, dhcp_gone, false);
}

void show_net_fail() {
  static char title[] = "Error", text[] = "No Response from Server.";
  if (g_dlgNoAck) return;
  g_dlgNoAck = notice(title, text, 2, DIALOG_ICON_NONE, 0, 4, noack_gone, false);
}
}  // namespace

int q_app_net_handling_init() {
  // A second call finds the mailbox and changes nothing.
  if (q_simplemsg_get_id("cm-net") != Q_SIMPLEMSG_NO_ID) return 0;
  if (q_simplemsg_register("cm-net", _q_app_net_handling_simple_cb, reinterpret_cast<intptr_t>(q_app_get_handle())) ==
      Q_SIMPLEMSG_NO_ID)
    q_assert_failed("id != Q_ERROR", __FILE__, __LINE__);
  return 0;
}

// The data word is the application handle given at registration. Unknown codes, and record codes
// without a payload, are ignored.
int32_t _q_app_net_handling_simple_cb(intptr_t, intptr_t data, uint32_t code, void* payload, int32_t length) {
  _QApp* app = reinterpret_cast<_QApp*>(data);
  const uint8_t* rec = static_cast<const uint8_t*>(payload);
  if (code == C('i', 'p', 'd', 'p')) {
    if (rec) _q_app_cm_ind_ip_dup(app, rec, length);
  } else if (code == C('n', 'e', 'b', 'n')) {
    if (rec) _q_app_cm_ind_net_bind(app, rec, length);
  } else if (code == C('n', 'c', 'f', 'l')) {
    WarningDialogOpen();
  } else if (code == C('d', 's', 'r', 'y')) {
    WarningDialogClose();
  } else if (code == C('d', 'h', 'i', 'p')) {
    dhcpChangeIP();
  }
  return 0;
}

void _q_app_cm_ind_net_fail() {
  // the call manager's request timer runs in its own task
  if (q_app_call_in_app_task(show_net_fail) != 0) vx::printf("[APP] No Response from Server. (no screen yet)\n");
}

QAppNetView q_app_net_view() {
  return QAppNetView{g_warning_dialog_handle != nullptr, ipdup_dialog != nullptr, netbind_dialog != nullptr,
                     g_dlgNoAck != nullptr, g_dhcp != nullptr, _ip_dup_msg};
}
