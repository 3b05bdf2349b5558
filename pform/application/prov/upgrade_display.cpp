// The upgrade's progress and failure screens and its road to the platform's
// log and reboot services, through what the platform registered (see
// upgrade_display.h).
#include "pform/application/prov/upgrade_display.h"

#include <atomic>

#include "mxp.h"
#include "pform/application/prov/upgrade_param.h"
#include "vx_io.h"
#include "vxworks.h"

namespace {
std::atomic<const UpgradeDisplay*> g_display{nullptr};
std::atomic<const UpgradeServices*> g_services{nullptr};

constexpr int kFailScreenTicks = 2500;  // 5 seconds at the 500 Hz tick
}  // namespace

// Only the pointer is stored, so the table must stay alive and unchanged for as long as it is
// registered. The atomic lets one task register while another is drawing.
void upgrade_set_display(const UpgradeDisplay* d) { g_display = d; }
void upgrade_set_services(const UpgradeServices* s) { g_services = s; }

// The pointer is loaded once into a local, so the null test and the call use the same table even
// if the registration changes in between. Each member is tested on its own, so a table may leave
// some of them null and those steps go to the console. The other wrappers follow the same pattern.
void upgrade_panel_clear() {
  const UpgradeDisplay* d = g_display.load();
  if (d && d->clear) d->clear();
  else vx::printf("[UPGRADE-PANEL] clear\n");
}
void upgrade_panel_title(const char* text) {
  const UpgradeDisplay* d = g_display.load();
  if (d && d->title) d->title(text);
  else vx::printf("[UPGRADE-PANEL] title: %s\n", text);
}
void upgrade_panel_line(int line, const char* text) {
  const UpgradeDisplay* d = g_display.load();
  if (d && d->line) d->line(line, text);
  else vx::printf("[UPGRADE-PANEL] line %d: %s\n", line, text);
}
void upgrade_panel_bar(int line, int value, int full) {
  const UpgradeDisplay* d = g_display.load();
  if (d && d->bar) d->bar(line, value, full);
  else vx::printf("[UPGRADE-PANEL] bar %d: %d/%d\n", line, value, full);
}
// Needs no console branch: the fallbacks of the other steps print their text at once, so nothing
// waits to be shown.
void upgrade_panel_flush() {
  const UpgradeDisplay* d = g_display.load();
  if (d && d->flush) d->flush();
}

void upgrade_log_event(const char* text) {
  const UpgradeServices* s = g_services.load();
  if (s && s->log_event) s->log_event(text);
  else vx::printf("%s\n", text);
}
void upgrade_restart(const char* reason) {
  const UpgradeServices* s = g_services.load();
  if (s && s->restart) s->restart(reason);
  else vx::printf("[UPGRADE]No reboot service: restart the telephone by hand (%s)\n", reason);
}
void upgrade_dhcp_release() {
  const UpgradeServices* s = g_services.load();
  if (s && s->dhcp_release) s->dhcp_release();
  else vx::printf("[UPGRADE]No DHCP client: no lease to release\n");
}

void KPLCD_Upgrade(int step, int value) {
  if (get_phone_upgrade()) return;  // the graphical screen shows the progress
  switch (step) {
    case 2:
      upgrade_panel_line(0, "Image Downloading");
      upgrade_panel_bar(1, value, 100);
      if (value >= 100) {
        upgrade_panel_line(2, "Old Image Erasing");
        upgrade_panel_bar(3, 0, 100);
      }
      break;
    case 3:
      upgrade_panel_line(2, "Old Image Erasing");
      upgrade_panel_bar(3, value, 100);
      if (value >= 100) {
        upgrade_panel_line(4, "New Image Writing");
        upgrade_panel_bar(5, 0, 100);
      }
      break;
    case 4:
      upgrade_panel_line(4, "New Image Writing");
      upgrade_panel_bar(5, value, 100);
      break;
    case 6:
      upgrade_panel_bar(3, value, 800);
      break;
    case 7:
      upgrade_panel_line(6, "Upgrade Finished");
      upgrade_panel_flush();
      break;
    default:
      break;
  }
}

void display_fail_reason(int reason) {
  static const struct {
    const char* lines[2];
    const char* log;
  } kReasons[] = {
      {{"Can Not Download", "Please Check TFTP Server"}, "[UPG] CAN NOT DOWNLOAD"},
      {{"Not Enough Size Image", nullptr}, "[UPG] NOT ENOUGH SIZE IMAGE"},
      {{"Vendor is Wrong", nullptr}, "[UPG] VENDOR IS WRONG"},
      {{"Wrong Image Code", nullptr}, "[UPG] WRONG IMAGE CODE"},
      {{"Download Image is Broken", nullptr}, "[UPG] IMAGE IS BROKEN"},
  };
  upgrade_panel_clear();
  upgrade_panel_title("Upgrade Fail");
  // Reasons 1 to 5 map to rows 0 to 4 of the table. Any other value shows the title alone and logs
  // nothing.
  if (reason >= 1 && reason <= 5) {
    const auto& r = kReasons[reason - 1];
    for (int i = 0; i < 2; ++i)
      if (r.lines[i]) upgrade_panel_line(2 + i, r.lines[i]);
    upgrade_log_event(r.log);
  }
  upgrade_panel_flush();
  // Blocks the calling task, so the flush has to come before it or the screen would not be shown
  // during the wait.
  taskDelay(kFailScreenTicks);
}
