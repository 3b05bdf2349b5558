// The set-up pages of the add-on module, the upgrade, the server sets, the
// factory reset and the restart: the module's settings reach the call
// manager (a recording stand-in) as seven messages and an end message, the
// wait for its answer ends with "no answer" after its bound, the telephone
// goes back to its own network, and each page stores what it says.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "pform/application/main/appmain.h"
#include "pform/application/main/cm_services.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/prov/setting_validate.h"
#include "pform/application/uiu/setup_edit.h"
#include "pform/application/uiu/setup_menu.h"
#include "pform/application/uiu/setup_page.h"
#include "pform/application/uiu/setup_pages.h"
#include "setup_world.h"
#include "vx_tftp.h"
#include "vx_net.h"

namespace {

constexpr uint32_t K_OK = SETUP_KEY_OK, K_END = SETUP_KEY_END, K_CLEAR = SETUP_KEY_LONG_CANCEL;

// The call manager as the module's set-up meets it: the messages posted to
// its queue, the application start, and the answer it gives (or not).
struct CmStandIn {
  static std::mutex mx;
  static std::vector<std::vector<uint8_t>> posted;
  static int starts;
  static int answer;  // the result it reports after the end message; -1 none
  static int post(const uint8_t* m, int n) {
    {
      std::lock_guard<std::mutex> lk(mx);
      posted.emplace_back(m, m + n);
    }
    if (n == AOM_INFO_END_LEN && m[6] == 0xAA && answer >= 0) cm_send_to_menusetup_message(0, (uint32_t)answer);
    return 0;
  }
  static void start() { ++starts; }
};
std::mutex CmStandIn::mx;
std::vector<std::vector<uint8_t>> CmStandIn::posted;
int CmStandIn::starts = 0;
int CmStandIn::answer = 0;

class AomPages : public SetupWorld {
 protected:
  void SetUp() override {
    SetupWorld::SetUp();
    CmStandIn::posted.clear();
    CmStandIn::starts = 0;
    CmStandIn::answer = 0;
    is_aom_setup_start = 0;
    g_IpAomInfoSet = IpAomInfoSet{};
    platform_cm_services cm{};
    cm.send_msg_to_cm = CmStandIn::post;
    platform_register_cm(&cm);
    setup_aom_services aom{CmStandIn::start};
    setup_register_aom(&aom);
    // the telephone started in DHCP mode with plug and play on
    main_mcb.network.network_mode = 2;
    main_mcb.network.pnp_enable = 1;
    sys_setenv("IPA", "127.0.0.2");
    sys_setenv("IPA_GATEWAY", "127.0.0.1");
  }
  void TearDown() override {
    platform_register_cm(nullptr);
    setup_register_aom(nullptr);
    SetupWorld::TearDown();
  }
  // Network Setup, IP AOM Setup, Manual IP: each page with its value.
  void manual_run(const char* port) {
    keys({3, 7, 1});
    keys({K_OK});          // 10.0.0.3
    keys({K_OK, K_OK});      // the telephone's subnet and gateway
    keys({K_CLEAR});
    type("127.0.0.1");   // the PBX
    keys({K_OK, K_CLEAR});
    type("2001");
    keys({K_OK, K_CLEAR});
    type("1234");
    keys({K_OK, K_CLEAR});
    // multi-tap: a letter is its key pressed 2 to 4 times, then RIGHT ends it
    for (const char* p = port; *p; ++p) {
      uint32_t key = *p >= 'A' ? 2u + (uint32_t)(*p - 'A') / 3 : (uint32_t)(*p - '0');
      int presses = *p >= 'A' ? 2 + (*p - 'A') % 3 : 1;
      for (int i = 0; i < presses; ++i) keys({key});
      keys({SETUP_KEY_RIGHT});
    }
  }
  static std::string item_text(const std::vector<uint8_t>& m) {
    return std::string(reinterpret_cast<const char*>(m.data() + 9), strnlen(reinterpret_cast<const char*>(m.data() + 9), 16));
  }
};

TEST_F(AomPages, ManualSetUpSendsSevenItemsAndTheEndThenSuccess) {
  manual_run("0000A00B");
  ASSERT_STREQ(g_strEdit, "0000A00B");
  keys({K_OK});
  EXPECT_STREQ(setup_page_current() ? "" : "ready", "ready");
  ASSERT_TRUE(run_main([] { setup_operate(SETUP_KEY_OK); }, 5000));
  ASSERT_EQ(CmStandIn::posted.size(), 8u);
  const char* texts[AOM_ITEMS] = {"10.0.0.3", "255.255.255.0", "127.0.0.1", "127.0.0.1", "2001", "1234", "0000A00B"};
  for (int i = 0; i < AOM_ITEMS; ++i) {
    const auto& m = CmStandIn::posted[i];
    ASSERT_EQ(m.size(), 26u);
    EXPECT_EQ(std::vector<uint8_t>(m.begin(), m.begin() + 9),
              (std::vector<uint8_t>{0x7E, 0x80, 0x0A, 0x00, 0x00, 0x1A, 0, 0, (uint8_t)i}));
    EXPECT_EQ(item_text(m), texts[i]);
    EXPECT_EQ(m[25], 0);
  }
  std::vector<uint8_t> end(32, 0);
  end[0] = 0x7E, end[1] = 0x80, end[2] = 0x0A, end[5] = 0x20, end[6] = 0xAA;
  EXPECT_EQ(CmStandIn::posted[7], end);
  EXPECT_EQ(CmStandIn::starts, 1);
  EXPECT_EQ(is_aom_setup_start, 1u);
  EXPECT_EQ(env("NETWORK_MODE"), "STATIC");
  char addr[20] = "";
  vx::ifAddrGet("esw3", addr);
  EXPECT_STREQ(addr, "10.0.0.2");
  expect_snapshot("setup_aom_success");

  keys({K_OK});  // leaving the result: back on the telephone's own network and modes
  EXPECT_EQ(g_setup_status, 0);
  vx::ifAddrGet("esw3", addr);
  EXPECT_STREQ(addr, "127.0.0.2");
  EXPECT_EQ(env("NETWORK_MODE"), "DHCP");
  EXPECT_EQ(env("PNP_ENABLE"), "TRUE");
}

TEST_F(AomPages, NoAnswerEndsAfterTheBoundAndTheApplicationsStartOnce) {
  CmStandIn::answer = -1;
  keys({3, 7, 2});  // DHCP
  keys({K_OK});       // server page
  keys({K_OK, K_OK, K_OK, K_OK});  // server, ID, password, port as offered
  ASSERT_TRUE(run_main([] { setup_operate(SETUP_KEY_OK); }, 35000));
  EXPECT_STREQ(setup_page_current() ? "" : "result", "result");
  std::string out = console();
  EXPECT_NE(out.find("setup_ip_aom_print_noanswer...\n"), std::string::npos);
  ASSERT_EQ(CmStandIn::posted.size(), 8u);
  for (int i = 0; i < AOM_ITEMS; ++i) EXPECT_EQ(CmStandIn::posted[i][6], 1) << "mode DHCP in item " << i;
  expect_snapshot("setup_aom_noanswer");
  keys({K_END});

  // a second set-up in the same boot does not start the applications again
  CmStandIn::answer = 2;
  keys({7, 2, K_OK, K_OK, K_OK, K_OK, K_OK});
  ASSERT_TRUE(run_main([] { setup_operate(SETUP_KEY_OK); }, 5000));
  EXPECT_EQ(CmStandIn::starts, 1);
  EXPECT_NE(console().find("setup_ip_aom_print_fail...\n"), std::string::npos);
}

TEST_F(AomPages, TheWaitLastsTheBoundAndNotLonger) {
  CmStandIn::answer = -1;
  keys({3, 7, 2, K_OK, K_OK, K_OK, K_OK, K_OK});
  EXPECT_FALSE(run_main([] { setup_operate(SETUP_KEY_OK); }, 29000)) << "gave up before the bound";
  advance_ms(2000);
  settle();
  EXPECT_EQ(aom_set_result, 2u);
}

TEST_F(AomPages, AShortPortIsRefused) {
  manual_run("0000A00");
  keys({K_OK});
  EXPECT_STREQ(setup_page_refusal(), "Need 8 hex digits: not stored");
  EXPECT_STREQ(g_strEdit, "00000000");
  EXPECT_STREQ(g_IpAomInfoSet.port, "");
}

class SystemPages : public SetupWorld {};

TEST_F(SystemPages, TheServerSetChosenIsTheOneStored) {
  keys({5, SETUP_KEY_DOWN, SETUP_KEY_DOWN, K_OK});  // Secondary Server 2: slot 3
  keys({1, K_CLEAR});
  type("127.0.0.7");
  keys({K_OK});
  EXPECT_EQ(env("SYSTEM_IP_3"), "127.0.0.7");
  EXPECT_EQ(env("SYSTEM_IP"), "192.168.100.10");
  keys({2, K_CLEAR});
  type("3003");
  keys({K_OK, 3, K_CLEAR});
  type("99");
  expect_snapshot("setup_system_password");
  keys({K_OK});
  EXPECT_EQ(env("PHONE_ID_3"), "3003");
  EXPECT_EQ(env("PHONE_PASS_3"), "99");
}

TEST_F(SystemPages, TheCurrentServerIndexTakesOnlySlots) {
  ASSERT_TRUE(run_main([] { change_current_server(); }));
  keys({K_CLEAR, 5, K_OK});
  EXPECT_EQ(env("CURRENT_SVR"), "1");
  EXPECT_STREQ(setup_page_refusal(), "Must be 1 ~ 4: not stored");
  keys({K_CLEAR, 3, K_OK});
  EXPECT_EQ(env("CURRENT_SVR"), "3");
  EXPECT_EQ(g_setup_status, 0);
}

TEST(IndexValid, SlotsOneToFour) {
  struct Case {
    const char* text;
    int valid;
  };
  static const Case kCases[] = {{"0", 0}, {"5", 0}, {"", 0}, {"4", 1}, {"1", 1}, {"-1", 0}, {"x", 0}};
  for (const Case& c : kCases) EXPECT_EQ(index_valid(c.text), c.valid) << c.text;
}

TEST_F(SystemPages, FactoryResetLeavesTheFactorySettingsWithoutARestart) {
  sys_setenv("NETWORK_MODE", "STATIC");
  sys_setenv("CURRENT_SVR", "3");
  std::string stored = dir_ + "/configs/pbook.dat";
  { std::ofstream(stored) << "x"; }
  keys({6});
  expect_snapshot("setup_factory_reset");
  keys({K_OK});
  EXPECT_EQ(g_setup_status, 0);
  EXPECT_EQ(env("NETWORK_MODE"), "DHCP");
  EXPECT_EQ(env("CURRENT_SVR"), "1");
  EXPECT_FALSE(std::filesystem::exists(stored));
  EXPECT_TRUE(calls("app_hw_reset").empty());
}

TEST_F(SystemPages, RebootRestartsWithItsReason) {
  keys({7});
  EXPECT_FALSE(run_main([] { setup_operate(SETUP_KEY_OK); }, 2000));
  EXPECT_EQ(calls("app_hw_reset"), std::vector<std::string>{"app_hw_reset(\"[setup_reboot_op]Menu Reboot\")"});
}

TEST_F(SystemPages, AFailingUpgradeReturnsToItsMenuWithoutARestart) {
  keys({4, 1, K_CLEAR});
  type("127.0.0.1");
  keys({K_OK});
  EXPECT_EQ(env("IPA_SVR"), "127.0.0.1");
  keys({2});
  expect_snapshot("setup_upgrade_start");
  // no TFTP server answers on 127.0.0.1: the procedure fails
  // (the client's time-out is counted in real time: the clock moves on
  // until the page is done or 30 s of real time have passed)
  sim::tftp_set_timeout_ms(500);
  std::atomic<bool> ended{false};
  spawn_fn("tMainKeys", [&] {
    setup_operate(SETUP_KEY_OK);
    ended = true;
  });
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!ended && std::chrono::steady_clock::now() < until) advance_ms(10);
  sim::tftp_set_timeout_ms(10000);
  ASSERT_TRUE(ended.load());
  EXPECT_EQ(g_setup_status, 0);
  EXPECT_EQ(g_pCurrentMenu, &Menu_LoadUpgradeSetup);
  EXPECT_EQ(calls("send_event_syslog(1, \"[UPG] UPGRADE BY"),
            std::vector<std::string>{"send_event_syslog(1, \"[UPG] UPGRADE BY ENGINEERING MODE\")"});
  EXPECT_EQ(calls("save_log_msg(\"[UPG] UPGRADE BY"),
            std::vector<std::string>{"save_log_msg(\"[UPG] UPGRADE BY ENGINEERING MODE\")"});
  EXPECT_TRUE(calls("app_hw_reset").empty());
  EXPECT_TRUE(calls("send_event_syslog(1, \"[BOOT]").empty());
}

}  // namespace
