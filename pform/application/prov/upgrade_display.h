// What the firmware upgrade shows and reports beyond the flash: the progress
// and result screens on the boot set-up panel, the upgrade's log lines, the
// restart after an upgrade and the release of a DHCP lease. These belong to
// the platform runtime and the network above this module, which register
// them here when they start; until then the screens and lines are printed on
// the console, and a restart or a lease release is reported as not possible.
#pragma once
#include <cstdint>

// The panel as the upgrade draws on it (the set-up menu's drawing).
struct UpgradeDisplay {
  void (*clear)();                               // panel colours, background and title bar
  void (*title)(const char* text);               // the title in the title bar
  void (*line)(int line, const char* text);      // a text at an item line
  void (*bar)(int line, int value, int full);    // a progress bar, full at `full`
  void (*flush)();                               // shows what was drawn
};
// The platform services the upgrade uses.
struct UpgradeServices {
  void (*log_event)(const char* text);     // a remote event line (level 1) and a local error-log line
  void (*restart)(const char* reason);     // the software reboot; does not return
  void (*dhcp_release)();                  // gives the DHCP lease back before a restart
};
// Registration (null goes back to the console).
void upgrade_set_display(const UpgradeDisplay* display);
void upgrade_set_services(const UpgradeServices* services);

// Panel steps of an upgrade: 2 downloading, 3 erasing, 4 writing, 6 the
// script bar (0 to 800), 7 finished; 1 and 5 draw nothing. Nothing is drawn
// while the graphical upgrade runs (get_phone_upgrade).
void KPLCD_Upgrade(int step, int value);
// The failure screen of a reason; stays for 5 seconds.
void display_fail_reason(int reason);

// The drawing steps themselves, for the upgrade procedure (console when no
// panel is registered).
void upgrade_panel_clear();
void upgrade_panel_title(const char* text);
void upgrade_panel_line(int line, const char* text);
void upgrade_panel_bar(int line, int value, int full);
void upgrade_panel_flush();
// Logs an upgrade result line; restarts the telephone (returns only when
// no reboot service is registered); releases the DHCP lease.
void upgrade_log_event(const char* text);
void upgrade_restart(const char* reason);
void upgrade_dhcp_release();

