// Settings survive a restart and a power cut: the start-up on an erased
// flash, the values read back after a restart, and a power-cut sweep over a
// scripted series of boot-environment changes and record stores, in which
// every key and the record hold their old or their new value after the cut.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bsp/flash/flash_fixture.h"
#include "pform/application/prov/setting_access.h"
#include "support/power_cut.h"

namespace {

const char* const kWatched[] = {"SYSTEM_IP", "IPA", "HOTDESK_ID", "DNS2", "IPA_GATEWAY", "SUBNET_MASK",
                                "DNS1", "BLINE_MAC0", "BLINE_ESWITCH", "PHONE_ID", "gwconfig",
                                "SEND_LOG_ENABLE", "SEND_LOG_SERVER", "SAVE_LOG_ENABLE"};

struct State {
  std::map<std::string, std::string> env;  // missing keys absent
  std::vector<uint8_t> record;             // the stored file, empty when missing
};

State capture() {
  State s;
  for (const char* k : kWatched) {
    const char* v = sys_getenv(k);
    if (v) s.env[k] = v;
  }
  FFS_FILE* h = ffs_fopen("/etc/gwconf", "rb");
  if (h) {
    s.record.resize(40000);
    s.record.resize(ffs_fread2(s.record.data(), 1, s.record.size(), h));
    ffs_fclose(h);
  }
  return s;
}

// Every live key of the environment, by name.
std::set<std::string> live_names() {
  std::set<std::string> names;
  for (int i = 0;; ++i) {
    uint32_t rec = GetEnvBlockByNumber(i);
    if (!rec) break;
    const char *name = nullptr, *value = nullptr;
    if (GetNameAndValueFromEnvVar(rec, &name, &value)) names.insert(name);
    else names.insert("<unreadable>");
  }
  return names;
}

class StoragePower : public FreshFlashTest {
 protected:
  void provision() {
    boot(false);
    EnvInit();
    appConfigRestore();
    sys_setenv("SYSTEM_IP", "127.0.0.1");
    sys_setenv("PHONE_ID", "1000");
    sys_setenv("IPA", "127.0.0.2");
    sys_setenv("DNS2", "127.0.0.53");
    sys_setenv("IPA_GATEWAY", "127.0.0.1");
    sys_setenv("SUBNET_MASK", "255.255.255.0");
    network_save_to_boot();
  }
  // A restart whose console is checked: no record message may appear.
  void quiet_restart() {
    sim::ConsoleCapture cap;
    restart();
    sim::settle();
    last_start_ = cap.text();
  }
  // After a cut: every watched key and the record hold their value from
  // before or after the step, no other key appeared, and the stores go on
  // working.
  void check_old_or_new(const power_cut::Cut& c, const std::vector<State>& states) {
    EXPECT_EQ(last_start_.find("APPCONFIG"), std::string::npos) << c.where() << ": " << last_start_;
    State now = capture();
    const State& old_s = states[c.step];
    const State& new_s = states[c.step + 1];
    auto get = [](const State& s, const char* key) {
      auto it = s.env.find(key);
      return it == s.env.end() ? std::string("<none>") : it->second;
    };
    for (const char* key : kWatched) {
      std::string v = get(now, key);
      EXPECT_TRUE(v == get(old_s, key) || v == get(new_s, key)) << c.where() << " key " << key << " = " << v;
    }
    EXPECT_TRUE(now.record == old_s.record || now.record == new_s.record)
        << c.where() << ": the record is neither the old nor the new one";
    std::set<std::string> allowed;
    for (auto& kv : old_s.env) allowed.insert(kv.first);
    for (auto& kv : new_s.env) allowed.insert(kv.first);
    for (auto& name : live_names()) EXPECT_TRUE(allowed.count(name)) << c.where() << ": a key appeared: " << name;
    EXPECT_EQ(sys_setenv("AFTER_CUT", "ok"), 0) << c.where();
    EXPECT_EQ(appConfigStore(), 1) << c.where();
    EXPECT_STREQ(sys_getenv("AFTER_CUT"), "ok") << c.where();
  }
  std::string last_start_;
  // The ENV and FFS blocks, where the series writes.
  uint32_t area_offset() const { return flash_test::section_base("FFS") - FLASH_START_ADDR; }
  uint32_t area_length() const {
    return flash_test::section_base("ENV") + flash_test::section_size("ENV") - flash_test::section_base("FFS");
  }
};

TEST_F(StoragePower, ErasedFlashStartsWithFactoryValuesAndKeepsWhatWasSet) {
  std::string out;
  {
    sim::ConsoleCapture cap;
    boot();
    sim::settle();
    out = cap.text();
  }
  EXPECT_EQ(flash_test::section_base("ENV"), 0xB0980000u);
  EXPECT_EQ(flash_test::section_base("FFS"), 0xB0960000u);
  EXPECT_NE(out.find("\nFormating Flash Disk...\n"), std::string::npos) << out;
  EXPECT_NE(out.find("APPCONFIG: gw config file does not exist.\n"), std::string::npos) << out;
  EXPECT_NE(out.find("APPCONFIG: default setting.\n"), std::string::npos) << out;
  EXPECT_EQ(appConfig_get_config_record()->codec_type, 3);
  // the environment holds the keys the record's defaults write, predefined
  // keys by their id
  EXPECT_STREQ(sys_getenv("SAVE_LOG_ENABLE"), "ENABLE");
  ASSERT_EQ(sys_setenv("IPA", "127.0.0.2"), 0);
  ASSERT_EQ(sys_setenv("SYSTEM_IP", "127.0.0.1"), 0);
  EXPECT_EQ(flash_ptr(GetEnvBlockByName("IPA"))[0], 11);
  ASSERT_EQ(setServer("127.0.0.1", "2001", "1234"), 1);
  appConfig_get_config_record()->ptime = 30;
  appConfig_get_config_record()->hs_rxvol = 9;
  std::strcpy(appConfig_get_config_record()->web_user_id, "someone");
  ASSERT_EQ(appConfigStore(), 1);
  State before = capture();

  std::string again;
  {
    sim::ConsoleCapture cap;
    restart();
    sim::settle();
    again = cap.text();
  }
  EXPECT_EQ(again.find("APPCONFIG"), std::string::npos) << again;
  EXPECT_EQ(again.find("Formating"), std::string::npos) << again;
  State after = capture();
  EXPECT_EQ(after.env, before.env);
  EXPECT_EQ(after.record, before.record);
  EXPECT_STREQ(sys_getenv("PHONE_ID"), "2001");
  EXPECT_EQ(appConfig_get_config_record()->ptime, 30);
  EXPECT_EQ(appConfig_get_config_record()->hs_rxvol, 9);
  EXPECT_STREQ(appConfig_get_config_record()->web_user_id, "someone");
}

TEST_F(StoragePower, EveryKeyAndTheRecordHoldTheOldOrTheNewValueAfterACut) {
  provision();
  const std::vector<std::function<void()>> steps = {
      [] { sys_setenv("SYSTEM_IP", "127.0.0.5"); },
      [] { sys_setenv("IPA", "127.0.0.6"); },
      [] { sys_setenv("HOTDESK_ID", "4711"); },
      [] {
        appConfig_get_config_record()->codec_type = 4;
        std::strcpy(appConfig_get_config_record()->web_admin_pw, "changed");
        appConfigStore();
      },
      [] { sys_unsetenv("DNS2"); },
      [] { setNetworkIP("127.0.0.7", "127.0.0.1", "255.0.0.0", "127.0.0.54"); },
      [] { sys_setenv("PHONE_ID", std::string(300, '8').c_str()); },
      [] {
        appConfig_get_config_record()->vad = 1;
        appConfigStore();
      },
  };
  std::vector<State> states(steps.size() + 1);
  power_cut::Options o;
  o.restart = [this] { quiet_restart(); };
  o.flash_offset = area_offset();
  o.flash_length = area_length();
  o.volume = volume_;
  o.observe = [&](size_t i) { states[i] = capture(); };
  // Every operation of the boot-environment steps; in a record store the
  // operations at its start and end and every 16th line of its body (the
  // body lines in between are alike: the entry is not yet visible).
  o.select = power_cut::thinned(40, 12, 16);
  int cuts = power_cut::for_each_cut(steps, [&](const power_cut::Cut& c) { check_old_or_new(c, states); }, o);
  EXPECT_GT(cuts, 100);
}

TEST_F(StoragePower, ACutDuringACompactionStillStartsCleanly) {
  // The file system's one erase block is compacted only when full; between
  // its erase and its write-back the files exist only in RAM. A cut there
  // loses the record: the next start reports it and stores factory values.
  provision();
  const uint32_t ffs_block = (flash_test::section_base("FFS") - FLASH_START_ADDR) / sim::flash_block_size();
  // store until the next store is the one that compacts
  for (int i = 0; i < 8; ++i) {
    auto image = sim::flash_snapshot(area_offset(), area_length());
    uint64_t erases = sim::flash_block_stats(ffs_block).erases;
    appConfig_get_config_record()->hf_txvol = (uint8_t)(5 + i);
    ASSERT_EQ(appConfigStore(), 1);
    if (sim::flash_block_stats(ffs_block).erases != erases) {
      sim::flash_restore(image, area_offset());
      restart();
      break;
    }
  }
  uint64_t before = sim::flash_operation_count();
  sim::flash_cut_power_at(1, 5);  // the compaction's erase
  EXPECT_THROW(appConfigStore(), sim::PowerLoss);
  EXPECT_EQ(sim::flash_operation_count(), before + 1);
  std::string out;
  {
    sim::ConsoleCapture cap;
    restart();
    sim::settle();
    out = cap.text();
  }
  EXPECT_NE(out.find("APPCONFIG: "), std::string::npos) << out;
  EXPECT_EQ(appConfig_get_config_record()->magic, 0x0300);
  EXPECT_EQ(appConfigStore(), 1);
  EXPECT_STREQ(sys_getenv("IPA"), "127.0.0.2") << "the boot environment is another block";
}

}  // namespace
