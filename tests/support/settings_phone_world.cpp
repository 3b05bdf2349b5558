// The settings screens' telephone (see settings_phone_world.h).
#include "support/settings_phone_world.h"

#include "cm/xol-cm-base/xol_cm.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_phone_db0.h"
#include "gui/gui-widget/varesco/src/zn_wmanager.h"

// Brings the telephone up with the protocol type of the test's family and drives its settings
// screens by key presses. The type is set before the base SetUp() and put back to KP after the
// base TearDown(). To check what a key sends, a test calls mark(), presses, and then calls got().
void SettingsPhoneWorld::SetUp() {
  set_protocol_type(family());
  PhoneWorld::SetUp();
}

void SettingsPhoneWorld::TearDown() {
  PhoneWorld::TearDown();
  set_protocol_type(Q_CM_PROTOCOL_KP);
}

void SettingsPhoneWorld::open_menu_entry(uint32_t digit) {
  if (q_app_current_state() != Q_APP_STATE_MAINMENU) {
    press(kMenu);
    run_ms(300);
  }
  press(digit);
  run_ms(300);
}

void SettingsPhoneWorld::choose(int down) {
  for (int i = 0; i < down; ++i) press(kDown);
  press(kOk);
  run_ms(100);
}

void SettingsPhoneWorld::mark() {
  // Collects the datagrams received so far before clearing, so that they do not turn up in the
  // next got().
  pbx().sync();
  pbx().clear();
}

std::vector<PbxPeer::Got> SettingsPhoneWorld::got(const std::string& name, uint64_t ms) {
  run_ms(ms);
  pbx().sync();
  std::vector<PbxPeer::Got> out;
  for (auto& g : pbx().received())
    if (g.name == name) out.push_back(g);
  return out;
}

std::vector<uint8_t> SettingsPhoneWorld::station_record() {
  const uint8_t* r = q_cm_db0_record(q_cm_get_handle());
  // The record's length depends on the family, and the copy stays as it was while the telephone
  // runs on.
  const int n = kp() ? Q_CM_DB0_KP_SIZE : Q_CM_DB0_IAP_SIZE;
  return std::vector<uint8_t>(r, r + n);
}

int SettingsPhoneWorld::dialogs() { return Zn_Wmanager::get_dialog_num(); }
