// The engineer menu's download scripts (see xol-app-setup-engineer.h): the
// script is fetched from the server the technician entered and run by the
// upgrade subsystem's script interpreter in the menu's layout (the server's
// own names, "rmdir" of an empty directory), confined to /configs; the
// string-database fetch uses the same one TFTP fetch.
#include <FL/Fl.H>

#include <cstdio>

#include "app/xol-app-setup-engineer-int.h"
#include "app/xol-app-setup-engineer.h"
#include "gui/gui-widget/app-widget/src/zn_app_dialog.h"
#include "pform/application/prov/upgrade_script.h"
#include "target/boot.h"
#include "vx_io.h"
#include "vx_tftp.h"

namespace {

const char* script_name(int kind) { return kind == ENGINEER_DOWN_ALL ? "down_all.sh" : "down.sh"; }

// The "Downloading..." pop-up, watched: the handset's hook switch closes
// every dialog, keys or not, and a timed step must not find it gone.
Fl_Widget* g_popup = nullptr;

// The pop-up a step was given, when it is still up; else null.
Zn_App_Dialog* live(void* popup) { return popup && popup == g_popup ? static_cast<Zn_App_Dialog*>(g_popup) : nullptr; }

const bool g_reset_hook = (sim::add_reset_hook([] {
                             if (g_popup) Fl::release_widget_pointer(g_popup);
                             g_popup = nullptr;
                           }),
                           true);

void close_popup(void* popup) {
  Zn_App_Dialog* p = live(popup);
  if (g_popup) Fl::release_widget_pointer(g_popup);
  g_popup = nullptr;
  if (p) p->destroy();
}

}  // namespace

void engineer_script_download_start() {
  if (g_popup) Fl::release_widget_pointer(g_popup);
  Zn_App_Dialog* p = engineer_popup(kStrInfo, "Downloading...", 0, nullptr);
  g_popup = p;
  if (!p) return;
  p->key_enabled(0);
  Fl::watch_widget_pointer(g_popup);
  Fl::add_timeout(0.5, downsh_timeout_cb, p);
}

int tftpdown_file(const char* server, const char* file, const char* directory) {
  if (!server || !file || !*file) return 0;
  char arg[2 * UPGRADE_SCRIPT_LINE + 4], local[2 * UPGRADE_SCRIPT_LINE + 16], remote[2 * UPGRADE_SCRIPT_LINE + 4];
  if (directory && *directory && !(directory[0] == '0' && !directory[1])) {
    std::snprintf(remote, sizeof remote, "%s/%s", directory, file);
  } else {
    std::snprintf(remote, sizeof remote, "%s", file);
  }
  std::snprintf(arg, sizeof arg, "%s", remote);
  if (!upgrade_script_path(arg, local, sizeof local)) {
    vx::printf("tftpdown_file(), error, open, file=%s \n", file);
    return 0;
  }
  vx::printf("TFTP DOWN : server [%s] sourcefile [%s]\n", server, remote);
  int e = tftp_fetch_to_file(server, remote, local, "binary");
  if (e) {
    vx::printf(e < 0 || e == vx::S_tftpLib_INVALID_DESCRIPTOR ? "tftpdown_file(), error, open, file=%s \n"
                                                              : "tftpdown_file(), error, tftpCopy, file=%s \n",
               file);
    return 0;
  }
  return 1;
}

int read_downsh(const char* server, int kind) {
  char path[64];
  std::snprintf(path, sizeof path, "/configs/%s", script_name(kind));
  DownScriptLayout layout;   // the menu's layout: the server's own names
  return down_run_script(path, server, layout);
}

void downsh_timeout_cb(void* popup) {
  const int kind = q_app_engineer_download_kind();
  if (!tftpdown_file(q_app_engineer_server(), script_name(kind), nullptr)) {
    close_popup(popup);
    engineer_popup(kStrError, "Cannot Download\nPress OK", 0, nullptr);
    return;
  }
  Fl::add_timeout(0.5, tftpdown_timeout_cb, popup);
}

void tftpdown_timeout_cb(void* popup) {
  const int kind = q_app_engineer_download_kind();
  const int ok = read_downsh(q_app_engineer_server(), kind);
  close_popup(popup);
  if (!ok) {
    engineer_popup(kStrError, "Download Failed\nPress OK", 0, nullptr);
  } else if (kind == ENGINEER_DOWN_ALL) {
    open_upgrade_window(q_app_engineer_server());
  } else {
    engineer_popup(kStrInfo, "Download Success\nPress OK", 0, nullptr);
  }
}
