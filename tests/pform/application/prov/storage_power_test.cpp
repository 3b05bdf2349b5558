// Settings survive a restart and a power cut: the start-up on an erased
// flash, the values read back after a restart, and power-cut sweeps over a
// scripted series of boot-environment changes and record stores and over the
// compactions of both sections, in which every key and the record hold their
// old or their new value after the cut, and a reading of the environment by
// the format's own rules (byte 0, lengths, erased tail) agrees with the
// firmware's. The start-up keeps a header-less environment's records.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bsp/flash/flash_fixture.h"
#include "bsp/flash/section_backup.h"
#include "pform/application/prov/setting_access.h"
#include "support/param_names.h"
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

// The environment read by the format's rules alone, as the boot loader
// does: byte 0 names the key (0 named, 1-34 predefined, 0xFF the end),
// byte 4 the length in units, bit 0 of byte 1 whether the record is live;
// the first live record of a key holds its value; after the last record
// the section is erased.
struct FormatReading {
  bool header = false;
  std::map<std::string, std::string> keys;
  std::string problem;   // empty when the section reads as the format says
};

FormatReading read_by_format() {
  FormatReading f;
  uint32_t base = flash_test::section_base("ENV"), size = flash_test::section_size("ENV");
  const uint8_t* p = flash_ptr(base);
  f.header = std::memcmp(p, "TIENV0.4", 9) == 0;
  uint32_t off = 16;
  while (off + 16 <= size && p[off] != 0xFF) {
    uint8_t id = p[off], flags = p[off + 1], units = p[off + 4];
    std::string at = " at offset " + std::to_string(off);
    if (units == 0 || off + units * 16u > size) {
      f.problem = "a length that leaves the section" + at;
      return f;
    }
    if (id > 34) {
      f.problem = "byte 0 names no key (" + std::to_string(id) + ")" + at;
      return f;
    }
    if (flags & 1) {
      const char* body = reinterpret_cast<const char*>(p + off + 5);
      size_t room = units * 16u - 5;
      std::string name = id ? GetPreDefinedVarName(id) : std::string(body, strnlen(body, room));
      size_t vat = id ? 0 : name.size() + 1;
      if (vat >= room || strnlen(body + vat, room - vat) == room - vat) {
        f.problem = "a live record without its value" + at;
        return f;
      }
      if (!f.keys.count(name)) f.keys[name] = std::string(body + vat);
    }
    off += units * 16u;
  }
  for (uint32_t i = off; i < size; ++i) {
    if (p[i] != 0xFF) {
      f.problem = "written bytes after the last record, at offset " + std::to_string(i);
      return f;
    }
  }
  return f;
}

// The firmware reads what the format says: the same keys with the same values.
void expect_format_agrees(const std::string& where) {
  FormatReading f = read_by_format();
  EXPECT_TRUE(f.header) << where << ": no header";
  EXPECT_EQ(f.problem, "") << where;
  for (auto& [name, value] : f.keys) {
    const char* v = sys_getenv(name.c_str());
    EXPECT_TRUE(v && value == v) << where << ": " << name << " reads " << (v ? v : "<none>")
                                 << " in the firmware and " << value << " by the format";
  }
  for (auto& name : live_names()) EXPECT_TRUE(f.keys.count(name)) << where << ": only the firmware sees " << name;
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
    board_restart();
    sim::settle();
    last_start_ = cap.text();
  }
  // After a cut: every watched key and the record hold their value from
  // before or after the step, no other key appeared, and the stores go on
  // working.
  void check_old_or_new(const power_cut::Cut& c, const std::vector<State>& states, bool use_stores = true) {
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
    expect_format_agrees(c.where());
    if (!use_stores) return;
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

// The store that compacts the file system: stores are repeated until the
// next one would compact; the flash is left as it was before that one.
void until_the_next_store_compacts() {
  const uint32_t ffs_block = (flash_test::section_base("FFS") - FLASH_START_ADDR) / sim::flash_block_size();
  const uint32_t off = flash_test::section_base("FFS") - FLASH_START_ADDR;
  const uint32_t len = flash_test::section_size("FFS");
  for (int i = 0; i < 8; ++i) {
    auto image = sim::flash_snapshot(off, len);
    uint64_t erases = sim::flash_block_stats(ffs_block).erases;
    appConfig_get_config_record()->hf_txvol = (uint8_t)(5 + i);
    ASSERT_EQ(appConfigStore(), 1);
    if (sim::flash_block_stats(ffs_block).erases != erases) {
      sim::flash_restore(image, off);
      return;
    }
  }
  FAIL() << "no store compacted the file system";
}

// The sweep of a compacting store makes some 2,000 cuts; it runs as eight
// tests side by side, each taking every eighth operation.
constexpr int kStoreSweepShards = 8;
class CompactingStore : public StoragePower, public ::testing::WithParamInterface<int> {};

TEST_P(CompactingStore, KeepsTheOldOrTheNewRecordAtEveryCut) {
  const int shard = GetParam();
  provision();
  until_the_next_store_compacts();
  board_restart();
  const std::vector<std::function<void()>> steps = {[] {
    appConfig_get_config_record()->codec_type = 2;
    std::strcpy(appConfig_get_config_record()->web_user_id, "after");
    std::strcpy(appConfig_get_config_record()->dhcp[3].ip, "127.0.0.33");
    appConfigStore();
  }};
  std::vector<State> states(steps.size() + 1);
  power_cut::Options o;
  o.restart = [this] { quiet_restart(); };
  o.flash_offset = area_offset();
  o.flash_length = area_length();
  o.volume = volume_;
  o.observe = [&](size_t i) { states[i] = capture(); };
  // every cut of the compaction and of the append after it, this shard's
  // share; the stores are used again after every 32nd
  o.select = [shard](const power_cut::Cut& c) { return (int)(c.op % kStoreSweepShards) == shard; };
  int cuts = power_cut::for_each_cut(steps, [&](const power_cut::Cut& c) {
    check_old_or_new(c, states, c.op % 32 == (uint64_t)shard);
  }, o);
  EXPECT_GT(cuts, 1000 / kStoreSweepShards);
  EXPECT_NE(states[0].record, states[1].record);
  EXPECT_FALSE(section_backup_exists(FFS_BACKUP_PATH)) << "the backup goes once the store is done";
}
INSTANTIATE_TEST_SUITE_P(Shards, CompactingStore, ::testing::Range(0, kStoreSweepShards),
                         value_names());

TEST_F(StoragePower, ACompactingSetKeepsEveryKeyAtEveryCut) {
  provision();
  board_restart();
  // one key set over and over until the next set compacts the environment
  const uint32_t env_block = (flash_test::section_base("ENV") - FLASH_START_ADDR) / sim::flash_block_size();
  const uint32_t off = flash_test::section_base("ENV") - FLASH_START_ADDR;
  const uint32_t len = flash_test::section_size("ENV");
  int value = 0;
  for (;; ++value) {
    ASSERT_LT(value, 10000) << "the environment never compacted";
    auto image = sim::flash_snapshot(off, len);
    uint64_t erases = sim::flash_block_stats(env_block).erases;
    ASSERT_EQ(sys_setenv("HOTDESK_ID", std::to_string(value).c_str()), 0);
    if (sim::flash_block_stats(env_block).erases != erases) {
      sim::flash_restore(image, off);
      break;
    }
  }
  board_restart();
  const std::vector<std::function<void()>> steps = {
      [] { sys_setenv("SYSTEM_IP", "127.0.0.77"); },   // the set that compacts
      [] { sys_defragenv(); },                         // and a compaction with nothing to free
  };
  std::vector<State> states(steps.size() + 1);
  power_cut::Options o;
  o.restart = [this] { quiet_restart(); };
  o.flash_offset = area_offset();
  o.flash_length = area_length();
  o.volume = volume_;
  o.observe = [&](size_t i) { states[i] = capture(); };
  int cuts = power_cut::for_each_cut(steps, [&](const power_cut::Cut& c) {
    check_old_or_new(c, states);
    EXPECT_TRUE(sys_getenv("HOTDESK_ID")) << c.where();
  }, o);
  EXPECT_GT(cuts, 10);
  EXPECT_STREQ(sys_getenv("SYSTEM_IP"), "127.0.0.77");
  EXPECT_EQ(states[1].env.at("HOTDESK_ID"), std::to_string(value - 1));
  EXPECT_FALSE(section_backup_exists(ENV_BACKUP_PATH));
}

TEST_F(StoragePower, AHeaderlessEnvironmentWithRecordsKeepsEveryKeyAcrossAStart) {
  provision();
  board_restart();
  State before = capture();
  ASSERT_FALSE(before.env.empty());
  const uint32_t env = flash_test::section_base("ENV") - FLASH_START_ADDR;
  struct Case {
    const char* what;
    std::vector<uint8_t> head;   // the section's first 16 bytes
  };
  std::vector<Case> cases = {
      {"an erased header", std::vector<uint8_t>(16, 0xFF)},
      // a header that programming cannot turn into the right one
      {"a damaged header", {'T', 'I', 'E', 'N', 'V', '9', '.', '4', 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    sim::flash_restore(c.head, env);
    std::string out;
    {
      sim::ConsoleCapture cap;
      board_restart();
      sim::settle();
      out = cap.text();
    }
    EXPECT_NE(out.find("Env: the environment has no header; its records are kept\n"), std::string::npos)
        << c.what << ": " << out;
    EXPECT_EQ(out.find("APPCONFIG"), std::string::npos) << c.what << ": " << out;
    State after = capture();
    EXPECT_EQ(after.env, before.env) << c.what;
    EXPECT_EQ(after.record, before.record) << c.what;
    expect_format_agrees(c.what);
  }
  // an environment erased beyond its header is formatted
  sim::flash_restore(std::vector<uint8_t>(flash_test::section_size("ENV"), 0xFF), env);
  EXPECT_EQ(EnvInit(), 0);
  EXPECT_EQ(std::memcmp(flash_ptr(flash_test::section_base("ENV")), "TIENV0.4", 9), 0);
  EXPECT_EQ(EnvInit(), 1);
}

// A record appended by hand as a cut in its last program leaves it: the
// bytes of `name`=`value`, byte 0 as given.
void plant_record(const char* name, const char* value, uint8_t byte0, size_t keep_bytes = SIZE_MAX) {
  uint32_t base = flash_test::section_base("ENV"), size = flash_test::section_size("ENV");
  const uint8_t* p = flash_ptr(base);
  uint32_t off = 16;
  while (p[off] != 0xFF) off += p[off + 4] * 16u;
  std::vector<uint8_t> rec = {byte0, 0xFD, 0xFF, 0xFF, 0};
  rec.insert(rec.end(), name, name + std::strlen(name) + 1);
  rec.insert(rec.end(), value, value + std::strlen(value) + 1);
  rec[4] = (uint8_t)((rec.size() + 15) / 16);
  if (keep_bytes < rec.size()) rec.resize(keep_bytes);
  ASSERT_LT(off + rec.size(), size);
  sim::flash_restore(rec, base - FLASH_START_ADDR + off);
}

TEST_F(StoragePower, StartUpMakesTornRecordsReadAsTheFormatSays) {
  struct Case {
    const char* what;
    uint8_t byte0;
    size_t keep;
  };
  // byte 0 of a named record half-programmed to HWA_0's id, to a number
  // that names no key, and a record whose byte 0 was never reached
  const Case cases[] = {{"byte 0 reads as HWA_0", 0x08, SIZE_MAX},
                        {"byte 0 names no key", 0x4C, SIZE_MAX},
                        {"a torn tail", 0xFF, 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    provision();
    board_restart();
    State before = capture();
    plant_record("SYSTEM_IP", "127.0.0.99", c.byte0, c.keep);
    quiet_restart();
    EXPECT_EQ(last_start_.find("APPCONFIG"), std::string::npos) << last_start_;
    expect_format_agrees(c.what);
    EXPECT_EQ(sys_getenv("HWA_0"), nullptr);
    EXPECT_STREQ(sys_getenv("SYSTEM_IP"), "127.0.0.1") << "the first live record holds the value";
    EXPECT_EQ(capture().env, before.env);
    // an append lands on erased flash and is read back by both
    ASSERT_EQ(sys_setenv("SYSTEM_IP", "127.0.0.100"), 0);
    EXPECT_STREQ(sys_getenv("SYSTEM_IP"), "127.0.0.100");
    expect_format_agrees(std::string(c.what) + ", after a set");
    sim::flash_restore(std::vector<uint8_t>(area_length(), 0xFF), area_offset());
    flash_test::board_reset();
  }
}

}  // namespace
