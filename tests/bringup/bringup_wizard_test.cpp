// The set-up menu of boot mode 2 as a technician uses it: the keys of the
// mode held at power-on, the Easy Setup wizard walked with the board's keys
// on the manual clock, the typed values in the boot environment, and after
// the wizard's restart the telephone registering with the PBX simulator at
// the typed server with the typed extension and password.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "support/bringup_world.h"
#include "bsp/board_startup.h"
#include "bsp/flash/sys_env.h"
#include "bsp/keypad/kpad_drv.h"
#include "bringup/app_create.h"
#include "sim/board.h"
#include "sim/shell.h"
#include "support/lcd_snapshot.h"
#include "support/pbx_peer.h"
#include "pform/application/uiu/setup_page.h"
#include "vxworks.h"

namespace {

std::string env(const char* key) {
  const char* v = sys_getenv(key);
  return v ? v : "(missing)";
}

constexpr uint32_t kCancel = 26, kOk = 28, kStar = 14;

class Wizard : public BringUpWorld {
 protected:
  // What the telephone sent the simulator, by main and sub id.
  static std::string sids(PbxPeer& pbx) {
    std::string out = "received:";
    for (const auto& g : pbx.received()) {
      char t[16];
      std::snprintf(t, sizeof t, " %02X/%02X", g.bytes.size() > 10 ? g.bytes[10] : 0, g.bytes.size() > 11 ? g.bytes[11] : 0);
      out += t;
    }
    return out + "\n";
  }
  // CANCEL held a second and more empties the field.
  void clear_field() { press(kCancel, 1300); }
  void field(const std::string& text) {
    clear_field();
    type(text);
    press(kOk);
  }
};

TEST_F(Wizard, TypedValuesAreStoredAndTheTelephoneRegistersWithThemAfterTheRestart) {
  provision_loopback();
  std::string prefix = own_ip_.substr(0, own_ip_.rfind('.'));
  std::string phone_ip = prefix + ".3", pbx_ip = prefix + ".5";
  // the set-up menu's keys held at power-on
  sim::key_release_all();
  sim::key_press(3, 2);
  power_on(8000);
  sim::key_release_all();
  ASSERT_EQ(BOOT_KEY, 2);
  for (int i = 0; i < 10; ++i) advance_ms(100);
  press(1);  // System Easy Wizard
  press(1);  // Manual IP
  field(phone_ip);
  field("255.0.0.0");
  field(prefix + ".1");
  field(pbx_ip);
  field("2001");
  clear_field();
  type("4321");
  expect_lcd_snapshot("setup_wizard_password");
  press(kOk);
  EXPECT_EQ(env("NETWORK_MODE"), "STATIC");
  EXPECT_EQ(env("IPA"), phone_ip);
  EXPECT_EQ(env("SUBNET_MASK"), "255.0.0.0");
  EXPECT_EQ(env("IPA_GATEWAY"), prefix + ".1");
  EXPECT_EQ(env("SYSTEM_IP"), pbx_ip);
  EXPECT_EQ(env("PHONE_ID"), "2001");
  EXPECT_EQ(env("PHONE_PASS"), "4321");
  EXPECT_EQ(console().find("4321"), std::string::npos) << "the password reached the console";

  // the simulator at the typed server knows the telephone only by the typed
  // extension and password
  PbxPeer pbx(pbx_ip, phone_ip, "--id 2001 --pass 4321");
  ASSERT_TRUE(pbx.started()) << pbx.error();
  int resets = sim::board_reset_count();
  press(kOk);  // the wizard's restart
  for (int i = 0; i < 30 && sim::board_reset_count() == resets; ++i) advance_ms(100);
  ASSERT_GT(sim::board_reset_count(), resets) << "no restart\n" << console();
  for (int i = 0; i < 300 && !app_root_created(); ++i) advance_ms(100);
  EXPECT_EQ(BOOT_KEY, 0);
  ASSERT_TRUE(app_root_created()) << console();
  // the graphical task asks for the registration by itself
  PbxPeer::Got start;
  ASSERT_TRUE(pbx.expect([](const PbxPeer::Got& g) { return g.bytes.size() >= 54 && g.bytes[10] == 0x29 && g.bytes[11] == 0x01; },
                         30000, &start, 100))
      << console();
  EXPECT_EQ(start.from_ip, phone_ip);
  EXPECT_EQ(std::string(start.bytes.begin() + 30, start.bytes.begin() + 34), "2001");
  // accepted: the initial data is fetched to its end, and the link tests of
  // a registered telephone follow
  EXPECT_TRUE(pbx.expect([](const PbxPeer::Got& g) { return g.bytes.size() >= 12 && g.bytes[11] == 0x27; }, 60000,
                         nullptr, 100))
      << sids(pbx) << console();
  EXPECT_TRUE(pbx.expect([](const PbxPeer::Got& g) { return g.bytes.size() >= 12 && g.bytes[11] == 0x36; }, 60000,
                         nullptr, 100))
      << sids(pbx);
  EXPECT_EQ(sim::board_reset_count(), resets + 1) << "registered, the telephone runs on";
}

}  // namespace
