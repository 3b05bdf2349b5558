// The upgrade screen (see xol-app-setup-engineer.h): a full-screen picture
// with a progress bar while the main program comes from a TFTP server. The
// transfer, its vendor, length and signature checks and the flash write are
// the upgrade subsystem's one image download (upgrade_by_tftp_hooked); this
// screen adds its buffer size, moves its bar and flushes the screen while
// the event loop stands still. Every refusal shows an error pop-up and
// goes back to the menu; the buffer is the download's own and goes with it.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>

#include <cstdio>
#include <cstring>

#include "app/xol-app-idle/xol_app_idle_window.h"
#include "app/xol-app-setup-engineer-int.h"
#include "app/xol-app-setup-engineer.h"
#include "bsp/lcd/dispdrv.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/app-widget/src/zn_app_dialog.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"
#include "gui/gui-widget/varesco/src/zn_progress.h"
#include "pform/application/main/reboot.h"
#include "pform/application/prov/upgrade_image.h"
#include "pform/application/prov/upgrade_param.h"
#include "pform/application/prov/upgrade_tftp.h"
#include "target/boot.h"
#include "vx_io.h"

namespace {

constexpr const char* kBackground = "/configs/images/korvane/app/pclink/pclink_01.jpg";
constexpr int kPiecesPerStep = 80;   // about 41 KB of the transfer per step of the bar

char g_server[ENGINEER_SERVER_LEN];
Fl_Window* g_screen = nullptr;
Zn_Progress* g_bar = nullptr;
Fl_Box* g_line1 = nullptr;
Fl_Box* g_line2 = nullptr;
char g_line2_text[40];

const bool g_reset_hook = (sim::add_reset_hook([] {
                             g_screen = nullptr;
                             g_bar = nullptr;
                             g_line1 = g_line2 = nullptr;
                             g_line2_text[0] = 0;
                           }),
                           true);

// The screen takes every key while it is up; it goes as soon as a
// transfer is refused, so it never holds the keys for long.
int upgrade_key_hook(Fl_Widget*, void*) { return 1; }

class UpgradeScreen : public QIdleKeyWindow<Zn_Window_Base> {
 public:
  using QIdleKeyWindow<Zn_Window_Base>::QIdleKeyWindow;
  ~UpgradeScreen() override {
    Fl::remove_timeout(start_cb, this);
    if (g_screen == this) {
      g_screen = nullptr;
      g_bar = nullptr;
      g_line1 = g_line2 = nullptr;
    }
  }
  static void start_cb(void* self);
};

void repaint() {
  if (g_screen) g_screen->redraw();
  Fl::flush();
  dispdrv_databuf_flush();
}

void set_line2(const char* text) {
  std::snprintf(g_line2_text, sizeof g_line2_text, "%s", text);
  if (g_line2) g_line2->label(g_line2_text);
}

void on_piece(long index, void*) {
  // the download prints its own dot every 80 pieces
  if (index % kPiecesPerStep != 0) return;
  if (g_bar) g_bar->value(g_bar->value() + 1);
  repaint();
}

void on_downloaded(void*) {
  set_line2("Now Flash Writing...");
  if (g_bar) g_bar->value(90);
  repaint();
}

// A refusal's pop-up returns to the window before the screen.
void upgrade_fail_cb(Fl_Widget*, void*) {
  if (g_screen && wm_get_current_window() == g_screen) wm_restore_window();
}

const char* refusal_text() {
  switch (upgrade_param.reason) {
    case UPGRADE_REASON_DOWNLOAD: return "Cannot Download";
    case UPGRADE_REASON_SHORT: return "Can not find the\n'Upgrade Image File'";
    case UPGRADE_REASON_VENDOR: return "Wrong vendor image";
    case UPGRADE_REASON_KIND: return "Wrong image type";
    default:
      // refused while it was read: larger than the buffer
      if (upgrade_progress == UPGRADE_ST_DOWNLOAD_FAILED) return "Image too large";
      return "Fail to write image";
  }
}

void upgrade_reboot_cb(void*) {
  char reason[64];
  std::snprintf(reason, sizeof reason, "[%s]reboot after upgrade", "upgrade_reboot_cb");
  app_hw_reset(reason);
}

void easy_install_upgrade_timeout_cb(void* screen) {
  if (screen != g_screen || !g_screen) return;
  upgrade_by_tftp_image(UPGRADE_TYPE_IMAGE, g_server, UPGRADE_SCREEN_FILE, 0);
}

void UpgradeScreen::start_cb(void* self) { easy_install_upgrade_timeout_cb(self); }

}  // namespace

int upgrade_by_tftp_image(int type, const char* server, const char* file, int) {
  if (upgrade_param.running) {
    engineer_popup(kStrError, "An upgrade is running", 2, upgrade_fail_cb);
    return 0;
  }
  upgrade_set_running(1);
  set_phone_upgrade(1);   // the text panel draws nothing, flash reclaim waits
  UpgradeFetchHooks hooks;
  hooks.buffer_size = UPGRADE_SCREEN_BUFFER;
  hooks.piece = on_piece;
  hooks.downloaded = on_downloaded;
  const int ok = upgrade_by_tftp_hooked(type, server, file, 0, 0, nullptr, &hooks);
  upgrade_set_running(0);
  if (!ok) {
    set_phone_upgrade(0);
    if (upgrade_progress == UPGRADE_ST_NO_MEMORY) {
      engineer_popup(kStrError, "Memory is full.\nPlease reboot and retry upgrading", 2, upgrade_fail_cb);
    } else {
      const char* why = refusal_text();
      vx::printf("[UPGRADE]upgrade screen: %s\n", why);
      engineer_popup(kStrError, why, 2, upgrade_fail_cb);
    }
    return 0;
  }
  if (g_bar) g_bar->value(100);
  repaint();
  Zn_App_Dialog* p = engineer_popup(kStrInfo, _q_strs_get(kStrUpgradeDone), 0, nullptr);
  if (p) p->key_enabled(0);
  Fl::add_timeout(3.0, upgrade_reboot_cb, nullptr);
  return 1;
}

Fl_Window* easy_install_upgrade_window(void*) {
  if (g_screen) {
    Fl_Window* old = g_screen;
    g_screen = nullptr;
    old->hide();
  }
  Fl_Group::current(nullptr);
  auto* w = new UpgradeScreen(0, 0, 320, 240);
  auto* back = new Zn_Box_Base(0, 0, 320, 240);   // deletes its picture with itself
  back->box(FL_NO_BOX);
  (new Zn_Pixmap(const_cast<char*>(kBackground)))->label(back);
  auto* bar = new Zn_Progress(56, 187, 207, 25);
  bar->set_style(Zn_Progress::SEGMENTED);
  bar->color(4);
  bar->range(0, 100);
  bar->step(1);
  bar->value(0);
  auto* l1 = new Fl_Box(35, 35, 250, 20, "System Upgrading...");
  g_line2_text[0] = 0;
  auto* l2 = new Fl_Box(35, 150, 250, 20, g_line2_text);
  for (Fl_Box* l : {l1, l2}) {
    l->box(FL_NO_BOX);
    l->labelfont(8);   // the registration screen's notice font
    l->labelcolor(0);
    l->align((Fl_Align)(FL_ALIGN_TOP | FL_ALIGN_INSIDE));
  }
  w->add_window_callback(upgrade_key_hook, nullptr);
  w->end();
  g_screen = w;
  g_bar = bar;
  g_line1 = l1;
  g_line2 = l2;
  Fl::add_timeout(2.0, UpgradeScreen::start_cb, w);
  return w;
}

void open_upgrade_window(const char* server) {
  std::snprintf(g_server, sizeof g_server, "%s", server ? server : "");
  Fl_Window* w = wm_add_app(easy_install_upgrade_window);
  if (!w) return;
  wm_add_app_attr(w, 0, 1, nullptr);
  wm_set_focus(w);
  Fl::focus(w);
}

namespace {
void open_from_menu(void*) { open_upgrade_window(q_app_engineer_server()); }
}  // namespace

void _q_app_upgradedialog_cb(Fl_Widget* text, void* dialog) {
  if (engineer_server_taken(text, dialog)) engineer_defer(open_from_menu, nullptr);
}

int q_app_upgrade_screen_progress() { return g_bar ? g_bar->value() : -1; }
const char* q_app_upgrade_screen_line2() { return g_line2_text; }
Fl_Window* q_app_upgrade_screen() { return g_screen; }
