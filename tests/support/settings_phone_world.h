// The whole telephone for the settings screens, in the protocol family the
// test names: the keys of the board by name, the screens reached from the
// main menu, the station record the PBX last received, and the datagrams of
// one name the simulator received after a mark.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/xol-app-main/xol_app.h"
#include "support/phone_world.h"

class SettingsPhoneWorld : public PhoneWorld {
 protected:
  // Keys of the board (their index in the keypad map).
  static constexpr uint32_t kMenu = 24, kEscape = 26, kCallEnd = 27, kOk = 28, kUp = 29, kDown = 30, kLeft = 31,
                            kRight = 32;
  void SetUp() override;
  void TearDown() override;
  // The protocol family the telephone runs in (0 IAP, 1 KP).
  virtual int family() const = 0;
  bool kp() const { return family() == 1; }
  _QApp* app() { return q_app_get_handle(); }
  // Registers, then opens the main menu and its entry 1..8 by its digit.
  void open_menu_entry(uint32_t digit);
  // Moves down n rows and presses OK.
  void choose(int down);
  // Forgets what the simulator received so far.
  void mark();
  // The datagrams named `name` received since the mark, after letting the
  // telephone run `ms`.
  std::vector<PbxPeer::Got> got(const std::string& name, uint64_t ms = 300);
  // The station record the telephone keeps now (its family's layout), as a
  // WIDE_PHONE_DB0 carries it from byte 12.
  std::vector<uint8_t> station_record();
  // The dialogs up now.
  static int dialogs();
};
