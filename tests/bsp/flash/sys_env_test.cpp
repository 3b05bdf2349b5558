// The boot-environment store: its record format, set/get/unset rules, the
// compaction of a full section, the refusals and the failure reports.
#include "bsp/flash/sys_env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "bsp/flash/flash_fixture.h"
#include "bsp/flash/flash_shell.h"
#include "sim/shell.h"

namespace {

// Tests the environment store both through its set, get and unset calls and by reading the raw
// bytes of the ENV section. SetUp boots the storage without the environment check, formats the
// erased section with EnvInit and then looks up base_ and size_, which need the section table of
// that boot. Records follow one another after a 16-byte header; a change appends a new record and
// retires the old one, and a full section is compacted. Later tests fill the section, lock it, cut
// the power or plant noise, and use restart() to lose RAM but keep the flash.
class BootEnv : public FreshFlashTest {
 protected:
  void SetUp() override {
    FreshFlashTest::SetUp();
    boot(false, false);       // the environment's start-up check is the test's
    ASSERT_EQ(EnvInit(), 0);  // an erased section is formatted
    base_ = flash_test::section_base("ENV");
    size_ = flash_test::section_size("ENV");
  }
  const uint8_t* env() const { return flash_ptr(base_); }
  // The marker keeps a missing key apart from a key stored with an empty value, which is legal.
  std::string get(const char* k) {
    const char* v = sys_getenv(k);
    return v ? std::string(v) : std::string("<none>");
  }
  std::string console(const std::function<void()>& fn) {
    sim::ConsoleCapture cap;
    fn();
    sim::settle();
    return cap.text();
  }
  // Fills the section with new keys until not even a one-unit record fits;
  // returns the number of keys written.
  int fill() {
    int i = 0;
    // Long values use up the space quickly and shorter ones fill the rest. A failed set does not
    // advance i, so the same key is tried again with the next length. The last pass needs one unit
    // per key, for example 5 + 8 + 2 = 15 bytes for a three-digit FILL key, so it stops only when
    // no unit is left.
    for (size_t len : {200, 40, 1}) {
      std::string v(len, 'v');
      while (sys_setenv(("FILL" + std::to_string(i)).c_str(), v.c_str()) == 0) ++i;
    }
    return i;
  }
  uint32_t base_ = 0, size_ = 0;
};

TEST_F(BootEnv, FormatWritesTheHeader) {
  // The explicit length of 9 makes the comparison include the NUL after the text; the rest of the
  // header unit stays erased.
  EXPECT_EQ(std::string((const char*)env(), 9), std::string("TIENV0.4\0", 9));
  EXPECT_EQ(env()[9], 0xFF);
  EXPECT_EQ(env()[16], 0xFF);
  // EnvInit returned 0 in SetUp when it formatted the section; 1 means it found a valid header.
  EXPECT_EQ(EnvInit(), 1);
  // 0x20000 / 16 = 8192 units, less the one used by the header.
  EXPECT_EQ(MaxEnvVarsNum, 8191u);
}

struct RecordCase {
  const char* name;
  std::string value;
  // The id is nonzero for a predefined key and 0 for a key stored by name. Units counts 16-byte
  // steps, header included.
  uint8_t id, flags, units;
};

class EnvRecords : public BootEnv, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(EnvRecords, StoredAsTheFormatSays) {
  const RecordCase& c = GetParam();
  ASSERT_EQ(sys_setenv(c.name, c.value.c_str()), ENV_OK);
  // The first record starts right after the 16-byte header. Its own header is 5 bytes: id, flags,
  // two bytes left erased here, and the unit count.
  const uint8_t* r = env() + 16;
  EXPECT_EQ(r[0], c.id);
  EXPECT_EQ(r[1], c.flags);
  EXPECT_EQ(r[2], 0xFF);
  EXPECT_EQ(r[3], 0xFF);
  EXPECT_EQ(r[4], c.units);
  const char* body = (const char*)r + 5;
  // Only a record with id 0 carries its key, ended by a NUL, ahead of the value. For a predefined
  // key the value follows the header directly.
  if (c.id == 0) {
    EXPECT_STREQ(body, c.name);
    body += std::strlen(c.name) + 1;
  }
  EXPECT_EQ(std::string(body), c.value);
  EXPECT_EQ(r[16 * c.units], 0xFF) << "the next unit stays erased";
  EXPECT_EQ(get(c.name), c.value);
}

// The first row needs 5 + 9 + 1 = 15 bytes and so fits one unit. Rows with a predefined id keep
// flags 0xFF, while named ones have bit 0x02 cleared.
const RecordCase kRecords[] = {
    {"IPA", "127.0.0.2", 11, 0xFF, 1},
    {"TFTPCFG", "x", 34, 0xFF, 1},
    {"NAMEDKEY10", std::string(20, 'a'), 0, 0xFD, 3},      // 5 + 11 + 21 = 37 bytes
    {"K", std::string(16 + 9, 'b'), 0, 0xFD, 3},           // 5 + 2 + 26 = 33 bytes
    {"K", std::string(16 + 8, 'c'), 0, 0xFD, 2},           // exactly 32 bytes: no extra unit
    {"IPA_SVR", "", 12, 0xFF, 1},
};
INSTANTIATE_TEST_SUITE_P(Format, EnvRecords, ::testing::ValuesIn(kRecords));

TEST_F(BootEnv, SameValueWritesNothing) {
  ASSERT_EQ(sys_setenv("SYSTEM_IP", "127.0.0.1"), 0);
  uint64_t ops = sim::flash_operation_count();
  EXPECT_EQ(sys_setenv("SYSTEM_IP", "127.0.0.1"), 0);
  EXPECT_EQ(sim::flash_operation_count(), ops);
}

TEST_F(BootEnv, ChangeRetiresTheOldRecordWhichKeepsItsUnits) {
  ASSERT_EQ(sys_setenv("K", "1001"), 0);  // one unit
  const char* old = sys_getenv("K");
  ASSERT_EQ(sys_setenv("K", "2002"), 0);
  EXPECT_EQ(get("K"), "2002");
  // The pointer leads into the flash itself, and retiring a record does not touch its text.
  EXPECT_STREQ(old, "1001") << "an earlier pointer keeps its text until a compaction";
  // Retiring clears bit 0 of the flags. Flash can clear bits without an erase, so this is done in
  // place.
  EXPECT_EQ(env()[16 + 1], 0xFD & ~0x01) << "first record retired";
  EXPECT_EQ(env()[32], 0x00) << "second record follows it";
  EXPECT_EQ(env()[32 + 1], 0xFD);
}

// These records hold only an id, so the names in the listing have to come from the id and not from
// the flash.
TEST_F(BootEnv, PrintenvShowsPredefinedKeysByName) {
  sys_setenv("IPA", "127.0.0.2");
  sys_setenv("NETWORK_MODE", "STATIC");
  std::string out = console(sh_printenv);
  EXPECT_NE(out.find("\nIPA          \t127.0.0.2\nNETWORK_MODE \tSTATIC\n"), std::string::npos) << out;
}

TEST_F(BootEnv, PrintenvHidesThePppAnd8021xPasswords) {
  sys_setenv("ADSL_ID", "phone");
  sys_setenv("ADSL_PASS", "s3cret");
  sys_setenv("8021X_PWD", "d0t1x");
  std::string out = console(sh_printenv);
  EXPECT_NE(out.find("\nADSL_ID      \tphone"), std::string::npos) << out;
  EXPECT_NE(out.find("\nADSL_PASS    \t********"), std::string::npos) << out;
  EXPECT_EQ(out.find("s3cret"), std::string::npos) << out;
  EXPECT_EQ(out.find("d0t1x"), std::string::npos) << out;
}

TEST_F(BootEnv, PrintenvMasksEveryPasswordKey) {
  const char* const secrets[] = {"PHONE_PASS", "PHONE_PASS_2", "PHONE_PASS_3", "PHONE_PASS_4", "UPLD_PASS",
                                 "HOTDESK_PW", "ADSL_PASS",    "8021X_PWD",    "REMOTE_PASS",  "FTP_SERVER_PASS"};
  int n = 0;
  // Every value starts with "pw-", so the single search further down would catch a leak from any
  // of the ten keys.
  for (const char* k : secrets) ASSERT_EQ(sys_setenv(k, ("pw-" + std::to_string(n++) + "-x").c_str()), 0) << k;
  sys_setenv("PHONE_ID", "2001");
  std::string out = console(sh_printenv);
  for (const char* k : secrets) {
    char line[64];
    std::snprintf(line, sizeof line, "\n%-13s\t********", k);
    EXPECT_NE(out.find(line), std::string::npos) << k << "\n" << out;
    EXPECT_TRUE(sys_env_is_secret(k)) << k;
  }
  EXPECT_EQ(out.find("pw-"), std::string::npos) << out;
  EXPECT_NE(out.find("\nPHONE_ID     \t2001"), std::string::npos) << "other keys in clear\n" << out;
  // Near misses show that the whole key must match, in the right case: neither a further number
  // nor a bare PASS counts as secret.
  for (const char* k : {"PHONE_ID", "PHONE_PASS_5", "PASS", "", "phone_pass"}) EXPECT_FALSE(sys_env_is_secret(k)) << k;
  EXPECT_FALSE(sys_env_is_secret(nullptr));
}

TEST_F(BootEnv, ReadOnlyKeys) {
  for (const char* k : {"CPUFREQ", "SYSFREQ"}) {
    std::string out = console([&] {
      EXPECT_EQ(sys_setenv(k, "1"), ENV_READ_ONLY);
      EXPECT_EQ(sys_unsetenv(k), -1);
    });
    // The message has no line end, so the texts of the refused set and the refused unset run
    // together. Their return codes differ all the same.
    EXPECT_EQ(out, std::string("Env: ") + k + " is read-only.Env: " + k + " is read-only.");
  }
  EXPECT_EQ(get("CPUFREQ"), "<none>");
}

// The value of an IPA record sits at offset 5, where a named record has its key. A look-up that
// compared text without checking the id would take SECRET for a key.
TEST_F(BootEnv, ANamedKeyIsNotFoundThroughAPredefinedRecord) {
  sys_setenv("IPA", "SECRET");
  EXPECT_EQ(get("SECRET"), "<none>");
}

TEST_F(BootEnv, Unset) {
  sys_setenv("HOTDESK_ID", "77");
  EXPECT_EQ(sys_unsetenv("HOTDESK_ID"), 0);
  EXPECT_EQ(get("HOTDESK_ID"), "<none>");
  EXPECT_EQ(sys_unsetenv("HOTDESK_ID"), -1);
}

TEST_F(BootEnv, AFullSectionIsCompactedKeepingTheOrder) {
  sys_setenv("FIRST", "1");
  sys_setenv("SECOND", "2");
  // The retired record is one unit (5 + 6 + 2 = 13 bytes). That is what compaction can win back
  // for the new SECOND, which needs 5 + 7 + 4 = 16 bytes, again one unit.
  sys_setenv("FIRST", "one");  // leaves one retired record
  int n = fill();
  ASSERT_GT(n, 100);
  std::string out = console([] { EXPECT_EQ(sys_setenv("SECOND", "two"), ENV_OK); });
  EXPECT_EQ(out, "");
  EXPECT_EQ(get("FIRST"), "one");
  EXPECT_EQ(get("SECOND"), "two");
  EXPECT_EQ(get("FILL0"), std::string(200, 'v'));
  EXPECT_EQ(get(("FILL" + std::to_string(n - 1)).c_str()), "v");
  // the list now starts with FIRST and the fill records, SECOND last
  EXPECT_STREQ((const char*)env() + 16 + 5, "FIRST");
  // Numbers count from 0: FIRST is 0, the n fill records are 1 to n, and the rewritten SECOND
  // comes last at n + 1.
  EXPECT_EQ(GetEnvBlockByName("SECOND"), GetEnvBlockByNumber(n + 1));
}

TEST_F(BootEnv, NoRoomAndNothingToCompact) {
  fill();
  std::string out = console([] { EXPECT_EQ(sys_setenv("NEWKEY", "x"), ENV_NO_ROOM); });
  EXPECT_EQ(out, "Error: Out of Environment space\n");
  EXPECT_EQ(get("NEWKEY"), "<none>");
}

TEST_F(BootEnv, ANewValueThatDoesNotFitKeepsTheOldOne) {
  sys_setenv("BIG", "old");
  fill();
  // The record would need 5 + 4 + 3001 = 3010 bytes, or 189 units, and dropping the old BIG would
  // give back just one. The refusal must come before the old value is lost.
  EXPECT_EQ(sys_setenv("BIG", std::string(3000, 'n').c_str()), ENV_NO_ROOM);
  EXPECT_EQ(get("BIG"), "old");
}

TEST_F(BootEnv, AValueTooLongForOneRecordIsRefused) {
  sys_setenv("LONG", "old");
  // The text alone fills all 255 units, so the header, key and NULs push it over the limit.
  std::string v(ENV_MAX_UNITS * ENV_UNIT, 'z');
  std::string out = console([&] { EXPECT_EQ(sys_setenv("LONG", v.c_str()), ENV_NO_ROOM); });
  EXPECT_EQ(out, "Error: Environment value too long\n");
  EXPECT_EQ(get("LONG"), "old");
  // the longest value that fits: 255 units less the header and two NULs
  std::string fits(ENV_MAX_UNITS * ENV_UNIT - 5 - 5 - 1, 'y');
  EXPECT_EQ(sys_setenv("LONG", fits.c_str()), ENV_OK);
  EXPECT_EQ(get("LONG"), fits);
}

TEST_F(BootEnv, AFailedWriteIsReportedAndTheOldValueKept) {
  sys_setenv("SYSTEM_IP", "127.0.0.1");
  // The lock makes the append fail. The old value can only survive if it is retired after the new
  // record has been written.
  FWBLock(base_, 1);
  std::string out = console([] { EXPECT_EQ(sys_setenv("SYSTEM_IP", "127.0.0.9"), ENV_WRITE_FAILED); });
  EXPECT_NE(out.find("Error: Environment write failed\n"), std::string::npos) << out;
  FWBUnLock(base_);
  EXPECT_EQ(get("SYSTEM_IP"), "127.0.0.1");
  EXPECT_EQ(sys_setenv("SYSTEM_IP", "127.0.0.9"), ENV_OK);
  EXPECT_EQ(get("SYSTEM_IP"), "127.0.0.9");
}

TEST_F(BootEnv, MissingSectionAndBadArguments) {
  EXPECT_EQ(sys_getenv(nullptr), nullptr);
  EXPECT_EQ(sys_setenv(nullptr, "x"), ENV_READ_ONLY);
  EXPECT_EQ(sys_setenv("X", nullptr), ENV_READ_ONLY);
  EXPECT_EQ(sys_setenv("", "x"), ENV_READ_ONLY);
  // Only the kernel side is started again, without the storage start-up, so the ENV section cannot
  // be found. A get then answers null and a set reports a failed write.
  flash_test::board_reset();  // RAM gone: no section table
  EXPECT_EQ(sys_getenv("IPA"), nullptr);
  EXPECT_EQ(sys_setenv("IPA", "1"), ENV_WRITE_FAILED);
}

TEST_F(BootEnv, ARecordLeftHalfWrittenIsSealedAndSkipped) {
  sys_setenv("KEEP", "kept");
  // Each round starts from the same image and differs only in the seed given to the power cut.
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    auto image = sim::flash_snapshot();
    sim::flash_cut_power_at(1, seed);  // the body of the new record
    EXPECT_THROW(sys_setenv("TORN", "value-that-was-cut"), sim::PowerLoss);
    // The argument only leaves out the record restore. Unlike SetUp, restart() does run the
    // environment check, which has to deal with the torn record.
    restart(false);
    EXPECT_EQ(get("TORN"), "<none>") << seed;
    EXPECT_EQ(get("KEEP"), "kept") << seed;
    // The new record goes in behind the torn one, so finding it again proves that the list can
    // still be walked past the damage.
    EXPECT_EQ(sys_setenv("AFTER", "ok"), ENV_OK) << seed;
    EXPECT_EQ(get("AFTER"), "ok") << seed;
    EXPECT_EQ(get("TORN"), "<none>") << seed;
    sim::flash_restore(image);
    // Restoring the image changes only the flash; the reset brings the firmware's RAM back in line
    // with it.
    restart(false);
  }
}

TEST_F(BootEnv, GarbageInTheSectionNeverCrashes) {
  // A fixed seed makes a failing round repeatable.
  std::mt19937 rng(42);
  auto clean = sim::flash_snapshot(base_ - FLASH_START_ADDR, size_);
  // The divisor round % 4 + 1 runs from 1 to 4, so round 0 overwrites every byte and round 3 about
  // one in four. The header is left alone, so that the noise is read as records.
  for (int round = 0; round < 40; ++round) {
    auto bytes = clean;
    // a plausible start, then noise of varying density
    for (uint32_t i = 16; i < 16 + 2048; ++i)
      if (rng() % (round % 4 + 1) == 0) bytes[i] = (uint8_t)rng();
    sim::flash_restore(bytes, base_ - FLASH_START_ADDR);
    restart(false);
    for (const char* k : {"IPA", "SYSTEM_IP", "A", ""}) sys_getenv(k);
    sh_printenv();
    int r = sys_setenv("AFTER_NOISE", "1");
    // Noise may leave no room or block a write, so any of the three results will do. Only a
    // reported success has to be readable afterwards.
    EXPECT_TRUE(r == ENV_OK || r == ENV_NO_ROOM || r == ENV_WRITE_FAILED);
    if (r == ENV_OK) {
      EXPECT_EQ(get("AFTER_NOISE"), "1");
    }
  }
}

}  // namespace

namespace {

TEST_F(BootEnv, TheTargetShellReachesTheStoreByName) {
  // The shell finds functions by name, so the names must be registered before the first command.
  flash_shell_symbols_register();
  std::string out = console([] {
    EXPECT_EQ(sim::shell_execute("sys_setenv \"SHELLKEY\", \"typed\""), 0);
    EXPECT_EQ(sim::shell_execute("sh_printenv"), 0);
    EXPECT_EQ(sim::shell_execute("FMMDumpAllSections"), 0);
  });
  EXPECT_STREQ(sys_getenv("SHELLKEY"), "typed");
  EXPECT_NE(out.find("\nSHELLKEY     \ttyped"), std::string::npos) << out;
  EXPECT_NE(out.find("Current Flash Allocation:"), std::string::npos) << out;
}

}  // namespace
