// Registration against the PBX simulator, in both protocol families: the
// application double sends REGIST through "APPCM", the telephone sends
// PHONE_START with the current server set's user id and password, fetches
// the initial data item by item and reports the registration; then the link
// tests, the failover to the backup server set and back, the refusals of the
// version check, the replay of the cache, and a lost data answer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "bsp/flash/sys_env.h"
#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_iap.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_initdata.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_recv.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_regist.h"
#include "cm/xol-cm-req-ca-cb/xol_cm_req_regist.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "pform/application/prov/setting_access.h"
#include "support/app_double.h"
#include "support/cm_world.h"
#include "support/pbx_peer.h"
#include "support/platform_doubles.h"

namespace {

std::string name_of(const PbxPeer::Got& g) {
  if (g.bytes.size() < 12) return "?";
  uint8_t mid = g.bytes[10], sid = g.bytes[11];
  char t[40];
  switch (sid) {
    case 0x01: return "PHONE_START";
    case 0x02: return "INITIAL_REQ";
    case 0x04: std::snprintf(t, sizeof t, "PROGRAM_BUSY %d", g.bytes.size() > 12 ? g.bytes[12] : -1); return t;
    case 0x1C: std::snprintf(t, sizeof t, "DATA_REQ %02X", g.bytes.size() > 13 ? g.bytes[13] : 0); return t;
    case 0x27: return "INITIAL_END";
    case 0x36: return "LINK_TEST";
    default: std::snprintf(t, sizeof t, "%02X %02X", mid, sid); return t;
  }
}

class Registration : public CmWorld {
 protected:
  Registration() { test_pbx_sockets_ = false; }
  void provision() override {
    sys_setenv("SYSTEM_IP_2", "127.0.0.3");
    sys_setenv("PHONE_ID_2", "5032");
    sys_setenv("PHONE_PASS_2", "backuppw");
    sys_setenv("HOTDESK_MODE", "0");
  }
  void SetUp() override {
    CmWorld::SetUp();
    pbx = std::make_unique<PbxPeer>("127.0.0.1");
    ASSERT_TRUE(pbx->started()) << pbx->error();
    app = std::make_unique<AppDouble>();
    ASSERT_TRUE(app->ok());
  }
  void TearDown() override {
    pbx.reset();
    backup.reset();
    set_protocol_type(Q_CM_PROTOCOL_KP);
    CmWorld::TearDown();
  }
  void start_backup(const std::string& extra = "") {
    backup = std::make_unique<PbxPeer>("127.0.0.3", "127.0.0.2", extra);
    ASSERT_TRUE(backup->started()) << backup->error();
  }
  // Lets the telephone and the simulators talk until every datagram the
  // simulators sent has been handled by the CM task.
  // Polled in real time, at most 60 s: a loaded machine may be slow to run
  // the simulators.
  void converse() {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
      uint64_t sent = 0;
      ASSERT_TRUE(pbx->sync());
      sent += pbx->sent();
      if (backup) {
        ASSERT_TRUE(backup->sync());
        sent += backup->sent();
      }
      settle();
      if (q_cm_recv_stats().datagrams - base_ >= sent) {
        settle();
        // what the last answers made the telephone send may bring more
        uint64_t again = pbx->sent() + (backup ? backup->sent() : 0);
        ASSERT_TRUE(pbx->sync());
        if (backup) {
          ASSERT_TRUE(backup->sync());
        }
        if (pbx->sent() + (backup ? backup->sent() : 0) == again) return;
        continue;
      }
      ::usleep(500);
    }
    FAIL() << "the telephone did not read what the simulators sent";
  }
  // One simulated second: the clock, the tick, the conversation.
  void seconds(int n) {
    for (int i = 0; i < n; ++i) {
      advance_ms(1000);
      tick();
      converse();
    }
  }
  // REGIST and the seconds until the registration indication (at most 40).
  std::vector<uint8_t> register_phone(int within = 40) {
    base_ = q_cm_recv_stats().datagrams;
    app->request(Q_KV_CM_REQ_REGIST);
    settle();
    for (int s = 0; s < within; ++s) {
      seconds(1);
      for (auto& ind : app->indications()) {
        inds.push_back(ind);
        if (AppDouble::id_of(ind) == Q_KV_CM_IND_REGIST) return ind;
      }
    }
    return {};
  }
  std::vector<std::string> names(PbxPeer& p) {
    std::vector<std::string> v;
    for (auto& g : p.received()) v.push_back(name_of(g));
    return v;
  }
  uint32_t base_ = 0;
  std::unique_ptr<PbxPeer> pbx, backup;
  std::unique_ptr<AppDouble> app;
  std::vector<std::vector<uint8_t>> inds;
};

struct Family {
  int type;
  std::vector<std::string> sequence;
};

void PrintTo(const Family& f, std::ostream* os) { *os << (f.type == Q_CM_PROTOCOL_KP ? "KP" : "IAP"); }

class BothFamilies : public Registration, public ::testing::WithParamInterface<Family> {};

TEST_P(BothFamilies, RegistersWithTheInitialDataInTableOrder) {
  set_protocol_type(GetParam().type);
  bool kp = GetParam().type == Q_CM_PROTOCOL_KP;
  // an executive telephone: the KP sequence fetches every item
  pbx.reset();
  pbx = std::make_unique<PbxPeer>("127.0.0.1", "127.0.0.2", "--exec 1");
  ASSERT_TRUE(pbx->started()) << pbx->error();
  std::vector<uint8_t> reg = register_phone();
  ASSERT_FALSE(reg.empty()) << console();
  // the exchange, in order
  std::vector<std::string> got = names(*pbx);
  std::vector<std::string> want = GetParam().sequence;
  ASSERT_GE(got.size(), want.size()) << ::testing::PrintToString(got);
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + (long)want.size()), want);
  // PHONE_START byte for byte
  auto start = pbx->received()[0];
  ASSERT_EQ(start.bytes.size(), kp ? 72u : 92u);
  EXPECT_EQ(start.hdr, kp ? "header_kp" : "header");
  const std::vector<uint8_t>& b = start.bytes;
  auto body = [&](int n) { return b[10 + (size_t)n]; };
  EXPECT_EQ(body(0), 0x29);
  EXPECT_EQ(body(1), 0x01);
  EXPECT_EQ(hex({b.begin() + 14, b.begin() + 22}), "7F 00 00 01 7F 00 00 02");  // server, own address
  EXPECT_EQ(hex({b.begin() + 22, b.begin() + 30}), "00 11 22 33 44 55 00 00");  // MAC
  EXPECT_EQ(body(44), kp ? 0x4F : 0x40);
  EXPECT_EQ(body(45), 2);
  if (kp) {
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[30]), 4), "4021");
    EXPECT_EQ(body(24), 0);
    // the simulator logs the password masked: the field is there, not its text
    EXPECT_EQ(hex({b.begin() + 46, b.begin() + 54}), "2A 2A 2A 2A 2A 2A 2A 2A");
    EXPECT_EQ(body(51), 0);
  } else {
    for (int i = 20; i < 44; ++i) EXPECT_EQ(body(i), 0) << i;
    EXPECT_EQ(body(62), 0x70);
    EXPECT_EQ(body(63), 0x17);
    EXPECT_EQ(body(64), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[76]), 4), "4021");
  }
  // the indication hands over the handle's sections, which the answers filled
  QCmIndRegist r = AppDouble::ind(reg, q_cm_decode_ind_regist);
  EXPECT_EQ(r.registered, 1u);
  EXPECT_EQ(r.alias, cm->alias);
  EXPECT_EQ(r.app_cm_mutex, cm->app_cm_mutex);
  EXPECT_EQ(r.soft_menu, &cm->soft_menu);
  EXPECT_EQ(r.phone_setup, &cm->phone_setup);
  EXPECT_EQ(r.program_msg, cm->program_msg);
  EXPECT_EQ(r.phone_start, cm->phone_start);
  EXPECT_EQ(r.msg_mode, &cm->msg_mode);
  EXPECT_STREQ(cm->alias, "4021");
  EXPECT_EQ(cm->soft_menu.count, 20u);
  EXPECT_STREQ(cm->soft_menu.data[0].label, "MENU 1          ");
  EXPECT_EQ(cm->program_key.count, 18u);
  EXPECT_STREQ(reinterpret_cast<const char*>(cm->program_msg + 17 * 10), "MSG 1");
  EXPECT_EQ(cm->soft_menu.idle_count, 3u);
  if (kp) {
    EXPECT_EQ(cm->soft_menu.list_count, 4u);
    EXPECT_STREQ(reinterpret_cast<const char*>(cm->idle_screen + 17 * 11), "IDLE 12");
    EXPECT_STREQ(reinterpret_cast<const char*>(cm->onoff_disp), "ONOFF 1");
    EXPECT_STREQ(reinterpret_cast<const char*>(cm->text_msg + 17 * 9), "TEXT 10");
  }
  EXPECT_EQ(cm->state, Q_CM_STATE_IDLE);
  EXPECT_EQ(cm->is_req_data_end, 1u);
  EXPECT_EQ(q_cm_task_vars().regist_start_flag, 0u);
  EXPECT_EQ(q_cm_task_vars().link_start_flag, 1u);
  // exactly one registration indication, the date change before it
  int regs = 0;
  for (auto& i : inds) regs += AppDouble::id_of(i) == Q_KV_CM_IND_REGIST;
  EXPECT_EQ(regs, 1);
  // no trace shows the password
  EXPECT_EQ(console().find("secret-pass"), std::string::npos);
}

std::vector<std::string> kp_sequence() {
  std::vector<std::string> v = {"PHONE_START", "INITIAL_REQ", "PROGRAM_BUSY 1"};
  for (const char* s : {"09", "11", "13", "0E", "1D", "12", "0D", "22", "18", "0F", "76", "3A", "3B", "3C"})
    v.push_back(std::string("DATA_REQ ") + s);
  for (const char* s : {"INITIAL_END", "PROGRAM_BUSY 0", "LINK_TEST", "LINK_TEST"}) v.push_back(s);
  return v;
}
std::vector<std::string> iap_sequence() {
  std::vector<std::string> v = {"PHONE_START", "INITIAL_REQ", "PROGRAM_BUSY 1"};
  for (const char* s : {"09", "11", "13", "0E", "76"}) v.push_back(std::string("DATA_REQ ") + s);
  for (const char* s : {"INITIAL_END", "PROGRAM_BUSY 0", "LINK_TEST"}) v.push_back(s);
  return v;
}

INSTANTIATE_TEST_SUITE_P(Families, BothFamilies,
                         ::testing::Values(Family{Q_CM_PROTOCOL_KP, kp_sequence()},
                                           Family{Q_CM_PROTOCOL_IAP, iap_sequence()}),
                         [](const ::testing::TestParamInfo<Family>& i) {
                           return std::string(i.param.type == Q_CM_PROTOCOL_KP ? "KP" : "IAP");
                         });

// ---------------------------------------------------------------- the link

TEST_F(Registration, LinkTestsComeAtThePeriodTheSimulatorSets) {
  pbx.reset();
  pbx = std::make_unique<PbxPeer>("127.0.0.1", "127.0.0.2", "--ttl 7");
  ASSERT_TRUE(pbx->started()) << pbx->error();
  ASSERT_FALSE(register_phone().empty());
  seconds(1);
  pbx->clear();
  seconds(28);
  int tests = 0;
  for (auto& n : names(*pbx)) tests += n == "LINK_TEST";
  EXPECT_EQ(cm->ttl, 7);
  EXPECT_EQ(tests, 4);
  EXPECT_EQ(cm->link_test_count, 0);
}

TEST_F(Registration, KpLinkTestsAlternateBetweenTheSignallingAndTheVoicePath) {
  ASSERT_FALSE(register_phone().empty());
  pbx->clear();
  seconds(4 * 5);
  std::vector<std::pair<uint16_t, uint16_t>> ports;  // the PBX's port, the telephone's
  for (auto& g : pbx->received())
    if (name_of(g) == "LINK_TEST") ports.push_back({g.port, g.from_port});
  ASSERT_EQ(ports.size(), 4u);
  const std::pair<uint16_t, uint16_t> want[4] = {{6000, 6000}, {9000, 9000}, {6000, 6000}, {9000, 9000}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ports[i], want[i]) << "test " << i;
  EXPECT_EQ(cm->link_test_count, 0) << "each was answered";
}

TEST_F(Registration, TheFirstPhoneStartGoesAtTheNextPeriodStep) {
  // a registration start keeps the period of 5 s: the first PHONE_START goes
  // out at its next turn, never a whole longer period later
  ASSERT_EQ(cm->ttl, 5);
  for (int i = 0; i < 5 && q_cm_task_vars().timer_count_1000ms % 5 != 1; ++i) seconds(1);
  ASSERT_EQ(q_cm_task_vars().timer_count_1000ms % 5, 1u) << "just after a period step";
  pbx->clear();
  q_cm_lock(cm);
  q_cm_regist_start(cm);
  q_cm_unlock(cm);
  EXPECT_EQ(cm->ttl, 5);
  seconds(4);
  auto got = names(*pbx);
  ASSERT_FALSE(got.empty()) << "no PHONE_START within the period";
  EXPECT_EQ(got[0], "PHONE_START");
}

TEST_F(Registration, SilencedPrimaryMovesToTheBackupSetAndItsAnswerBringsItBack) {
  start_backup("--id 5032 --pass backuppw");
  ASSERT_FALSE(register_phone().empty());
  EXPECT_STREQ(sys_getenv("CURRENT_SVR"), "1");
  pbx->silent(true);
  // four unanswered tests, the failover at the fifth period (5 s each)
  seconds(5 * 5 + 12);
  EXPECT_EQ(current_server_index, 2u);
  EXPECT_EQ(link_fail_cnt, 1u);
  auto got = backup->received();
  ASSERT_FALSE(got.empty()) << console();
  EXPECT_EQ(name_of(got[0]), "PHONE_START");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&got[0].bytes[30]), 4), "5032");
  // the backup accepted the user id and password of its set: registered there
  seconds(3);
  EXPECT_EQ(cm->state, Q_CM_STATE_IDLE) << console();
  EXPECT_STREQ(sys_getenv("CURRENT_SVR"), "2");
  EXPECT_EQ(cm->on_backup, 1u);
  // on the backup each link-test step probes the primary
  pbx->clear();
  seconds(10);
  int probes = 0;
  for (auto& g : pbx->received()) probes += name_of(g) == "PHONE_START";
  EXPECT_GE(probes, 2);
  // the primary answers again: back to it
  pbx->silent(false);
  seconds(30);
  EXPECT_EQ(current_server_index, 1u) << console();
  EXPECT_STREQ(sys_getenv("CURRENT_SVR"), "1");
  EXPECT_EQ(cm->state, Q_CM_STATE_IDLE);
  EXPECT_EQ(cm->on_backup, 0u);
}

TEST_F(Registration, UnansweredPhoneStartsMoveThroughTheServerSets) {
  start_backup();
  pbx->silent(true);
  backup->silent(true);
  base_ = q_cm_recv_stats().datagrams;
  app->request(Q_KV_CM_REQ_REGIST);
  settle();
  seconds(10 + 10);  // the random wait and the first period
  // the first move at the fifth step, then every third
  seconds(60);
  std::string out = console();
  EXPECT_NE(out.find("current server down!!! move to next server~"), std::string::npos);
  EXPECT_NE(out.find("next current server = 2"), std::string::npos);
  int at_backup = 0;
  for (auto& n : names(*backup)) at_backup += n == "PHONE_START";
  EXPECT_GE(at_backup, 1);
  // registering all the while: no abnormal-state reset
  EXPECT_TRUE(platform_double::calls_starting("app_hw_reset").empty());
  EXPECT_EQ(q_cm_task_vars().regist_start_flag, 1u);
}

TEST_F(Registration, WithoutTheRequestTheFifthIdlePeriodResets) {
  seconds(4 * 5);
  EXPECT_TRUE(platform_double::calls_starting("app_hw_reset").empty());
  seconds(5);
  auto resets = platform_double::calls_starting("app_hw_reset");
  ASSERT_EQ(resets.size(), 1u);
  EXPECT_NE(resets[0].find("Abnormal state"), std::string::npos);
  EXPECT_TRUE(names(*pbx).empty());
}

// ---------------------------------------------------------------- refusals

TEST_F(Registration, AWrongPasswordIsRefusedAndPhoneStartComesAgainOnePeriodLater) {
  pbx.reset();
  pbx = std::make_unique<PbxPeer>("127.0.0.1", "127.0.0.2", "--id 4021 --pass other");
  ASSERT_TRUE(pbx->started()) << pbx->error();
  EXPECT_TRUE(register_phone(30).empty());
  std::vector<sim::ns_t> starts;
  int n = 0;
  for (auto& s : names(*pbx)) n += s == "PHONE_START";
  EXPECT_GE(n, 2);
  for (auto& s : names(*pbx)) EXPECT_NE(s, "INITIAL_REQ");
  EXPECT_NE(console().find("Version Check Fail, Reason = 2"), std::string::npos);
  EXPECT_EQ(q_cm_task_vars().regist_start_flag, 1u);
}

TEST_F(Registration, ADuplicateUserIdStopsTheRegistrationForTheHotDesk) {
  pbx->vers(15);
  EXPECT_TRUE(register_phone(25).empty());
  EXPECT_EQ(q_cm_task_vars().regist_start_flag, 0u);
  EXPECT_EQ(cm->ver_result, 15);
  bool hotdesk = false;
  for (auto& i : inds)
    if (AppDouble::id_of(i) == Q_KV_CM_IND_HOTDESK_IND) hotdesk = AppDouble::value(i) == 15;
  for (auto& i : app->indications())
    if (AppDouble::id_of(i) == Q_KV_CM_IND_HOTDESK_IND) hotdesk = AppDouble::value(i) == 15;
  EXPECT_TRUE(hotdesk);
}

TEST_F(Registration, AVersionMismatchUpgradesFromTheTftpServerItNames) {
  pbx->vers(1);
  base_ = q_cm_recv_stats().datagrams;
  app->request(Q_KV_CM_REQ_REGIST);
  // the CM task is in the upgrade meanwhile: no conversation, only time
  std::string out;
  for (int s = 0; s < 30; ++s) {
    advance_ms(1000);
    tick();
    ASSERT_TRUE(pbx->sync());
    // what the simulator sent is read, unless the CM task is in the upgrade
    // (it reads nothing then); polled, at most 30 s of real time
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      settle();
      out += console();
      for (auto& i : app->indications()) inds.push_back(i);
      if (q_cm_recv_stats().datagrams - base_ >= pbx->sent()) break;
      if (out.find("version check mismatch!!!") != std::string::npos) break;
      if (std::chrono::steady_clock::now() >= until) break;
      ::usleep(1000);
    }
  }
  bool upgrade = false;
  for (auto& i : inds)
    if (AppDouble::id_of(i) == Q_KV_CM_IND_UPGRADE)
      upgrade = std::string(reinterpret_cast<const char*>(i.data() + 8)) == "Upgrade Started\n- Version Mismatch -";
  EXPECT_TRUE(upgrade);
  EXPECT_NE(out.find("version check mismatch!!!"), std::string::npos);
  // the upgrade procedure runs (no TFTP server answers here): no reboot meanwhile
  EXPECT_TRUE(platform_double::calls_starting("app_hw_reset").empty());
}

// ---------------------------------------------------------------- the data answers

TEST_F(Registration, ALostDataAnswerIsAskedForAgain) {
  pbx->drop(0x13);
  ASSERT_FALSE(register_phone().empty()) << console();
  int asks = 0;
  for (auto& n : names(*pbx)) asks += n == "DATA_REQ 13";
  EXPECT_EQ(asks, 2);
  EXPECT_NE(console().find("DATA_REQ for sid 0x13 unanswered: sent again"), std::string::npos);
}

TEST_F(Registration, DataAnswersLostForGoodStartTheRegistrationOver) {
  for (int i = 0; i < 4; ++i) pbx->drop(0x11);
  ASSERT_FALSE(register_phone(60).empty()) << console();
  int starts = 0;
  for (auto& n : names(*pbx)) starts += n == "PHONE_START";
  EXPECT_EQ(starts, 2);
  EXPECT_NE(console().find("the registration starts over"), std::string::npos);
}

// ---------------------------------------------------------------- requests and resets

TEST_F(Registration, SysResetRebootsAndLogoutEndsTheRegistration) {
  ASSERT_FALSE(register_phone().empty());
  app->request(Q_KV_CM_REQ_LOGOUT_REQ);
  settle();
  seconds(1);
  EXPECT_EQ(cm->hotdesk_status_flag, 1u);
  bool logout = false;
  for (auto& i : app->indications()) logout = logout || AppDouble::id_of(i) == Q_KV_CM_IND_HOTDESK_LOGOUT;
  EXPECT_TRUE(logout);
  platform_double::clear_calls();
  pbx->send(iap_datagram(_header, 0x11, 0x31, {0x05, 0x00}));
  // the reboot does not return: the CM task stays in it
  // polled in real time, at most 30 s (the datagram comes from another program)
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
       platform_double::calls_starting("app_hw_reset").empty() && std::chrono::steady_clock::now() < until;) {
    settle();
    ::usleep(1000);
  }
  auto resets = platform_double::calls_starting("app_hw_reset");
  ASSERT_EQ(resets.size(), 1u);
  EXPECT_NE(resets[0].find("SYSTEM RESET"), std::string::npos);
}

// ---------------------------------------------------------------- the cache

TEST_F(Registration, SelfRegistrationReplaysTheCacheWithoutThePbx) {
  ASSERT_FALSE(register_phone().empty());
  ASSERT_EQ(save_initial_data(), 0);
  uint32_t menus = cm->soft_menu.count, keys = cm->program_key.count;
  std::memset(&cm->soft_menu, 0, sizeof cm->soft_menu);
  std::memset(&cm->program_key, 0, sizeof cm->program_key);
  std::memset(cm->program_msg, 0, sizeof cm->program_msg);
  q_cm_linktest_stop(cm);
  q_cm_set_state(cm, Q_CM_STATE_UNREGISTER);
  sys_setenv("SELF_REGIST", "TRUE");
  pbx->clear();
  inds.clear();
  app->request(Q_KV_CM_REQ_REGIST);
  settle();
  bool reg = false;
  for (auto& i : app->indications()) reg = reg || AppDouble::id_of(i) == Q_KV_CM_IND_REGIST;
  EXPECT_TRUE(reg);
  EXPECT_STREQ(sys_getenv("SELF_REGIST"), "FALSE");
  EXPECT_EQ(cm->state, Q_CM_STATE_IDLE);
  EXPECT_EQ(cm->soft_menu.count, menus);
  EXPECT_EQ(cm->program_key.count, keys);
  EXPECT_STREQ(reinterpret_cast<const char*>(cm->program_msg), "MSG 1");
  ASSERT_TRUE(pbx->sync());
  for (auto& n : names(*pbx)) {
    EXPECT_NE(n, "PHONE_START");
    EXPECT_NE(n.rfind("DATA_REQ", 0), 0u) << n;
  }
}

TEST_F(Registration, ADamagedCacheFallsBackToANormalRegistration) {
  ASSERT_FALSE(register_phone().empty());
  ASSERT_EQ(save_initial_data(), 0);
  std::string path = dir_ + "/configs/cm-init-data-file.dat";
  FILE* f = std::fopen(path.c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  std::fseek(f, 500, SEEK_SET);
  std::fputc(0x5A, f);
  std::fclose(f);
  q_cm_linktest_stop(cm);
  sys_setenv("SELF_REGIST", "TRUE");
  pbx->clear();
  console();
  app->request(Q_KV_CM_REQ_REGIST);
  settle();
  EXPECT_NE(console().find("it is damaged, so the telephone registers with the PBX"), std::string::npos);
  EXPECT_EQ(q_cm_task_vars().regist_start_flag, 1u);
  seconds(12);
  int starts = 0;
  for (auto& n : names(*pbx)) starts += n == "PHONE_START";
  EXPECT_GE(starts, 1);
}

}  // namespace
