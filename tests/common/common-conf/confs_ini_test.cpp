// The INI files of the configuration tree, checked byte for byte: the merge
// of internal.ini, system.ini and user.ini at start-up with the '!' and '*'
// prefixes, TRUE/FALSE and base-0 integers, the one-shot files deleted
// afterwards, the writer's CR LF lines of changed entries only, and saves
// that survive a power cut at any of their writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "support/asserts.h"
#include "common/common-conf/q_confs.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"
#include "sim/volume.h"
#include "support/configs_fixture.h"
#include "support/param_names.h"

namespace fs = std::filesystem;

namespace {

// A fresh tree on a fresh, empty /configs volume.
class IniTest : public FreshConfigsTest {
 protected:
  void SetUp() override {
    FreshConfigsTest::SetUp();
    // The configuration tree is global. Without the reset, values set by one test and the mark
    // that start-up has run would carry over into the next.
    q_confs_power_on_reset();
  }
  bool exists(const std::string& name) { return fs::exists(host_ + "/" + name); }
  // A reboot: the volume mounted again, the tree back at power-on.
  void reboot() {
    // vol_ now points to a new volume object, so a power cut has to be armed after the reboot, not
    // before it.
    vol_ = sim::volume_mount_host_dir(host_);
    ASSERT_NE(vol_, nullptr);
    q_confs_power_on_reset();
  }
  // For a string entry q_confs_get returns a pointer in its integer result. A uid of a numeric
  // entry must not be passed here, since its value would be read as an address.
  static std::string text(int uid) { return reinterpret_cast<const char*>(q_confs_get(uid)); }
};

// ---- the start-up merge ----
constexpr const char* kNone = nullptr;   // the file is not on the volume
// Recognised by its address, not its text, so a row has to use the name kSame and not write "="
// itself.
constexpr const char* kSame = "=";       // internal.ini stays as it was

// A null text means that number is compared; otherwise text is, and number is ignored.
struct Value {
  int uid;
  intptr_t number;
  const char* text;   // for string entries
};
struct MergeCase {
  const char* name;
  const char* internal;
  const char* system;
  const char* user;
  const char* expect_internal;   // kNone, kSame or the exact bytes
  std::vector<Value> expect;
};
// Found by GoogleTest through the argument's namespace; a failure then prints the case name
// instead of the struct's raw bytes.
void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.name; }

// Brightness is uid 32 with default 4, and MenuType is uid 31. A plain line sets an entry still at
// its default, so 3 from system.ini beats 5 from user.ini, while '*' overrides. The expected file
// lists entries by uid, leaves out those at their default (KeySound=TRUE is missing for that
// reason) and ends with an empty line; with nothing to list, that line is all that remains.
// Numbers are normalised on the way: 010 is octal and comes back as 8, 0x10 as 16, "7 apples" as 7
// and abc as 0.
const MergeCase kMerges[] = {
    {"internal.ini wins over a plain line", "[Applications]\r\nBrightness=6\r\n\r\n", kNone,
     "[Applications]\r\nBrightness=2\r\n", kSame, {{32, 6, nullptr}}},
    {"'*' forces the value and the file is rewritten", "[Applications]\r\nBrightness=6\r\n\r\n",
     kNone, "[Applications]\r\n*Brightness=2\r\n", "[Applications]\r\nBrightness=2\r\n\r\n",
     {{32, 2, nullptr}}},
    {"'!' with the value in force resets", "[Applications]\r\nBrightness=6\r\n\r\n", kNone,
     "[Applications]\r\n!Brightness=6\r\n", "\r\n", {{32, 4, nullptr}}},
    {"'!' with an empty value resets", "[Applications]\r\nBrightness=6\r\nMenuType=1\r\n\r\n",
     kNone, "[Applications]\r\n!Brightness=\r\n", "[Applications]\r\nMenuType=1\r\n\r\n",
     {{32, 4, nullptr}, {31, 1, nullptr}}},
    {"'!' with another value does nothing", "[Applications]\r\nBrightness=6\r\n\r\n", kNone,
     "[Applications]\r\n!Brightness=7\r\n", kSame, {{32, 6, nullptr}}},
    {"any other prefix counts as none", kNone, kNone, "[Applications]\r\n-Brightness=7\r\n",
     "[Applications]\r\nBrightness=7\r\n\r\n", {{32, 7, nullptr}}},
    {"system.ini comes first and the first to set wins", kNone,
     "[Applications]\nBrightness=3\n", "[Applications]\nBrightness=5\nMenuType=2\n",
     "[Applications]\r\nMenuType=2\r\nBrightness=3\r\n\r\n", {{32, 3, nullptr}, {31, 2, nullptr}}},
    {"the section carries over from system.ini to user.ini", kNone,
     "[MyPhone]\r\nSetupAOMPage=3\r\n", "MyPhoneScreen=2\r\n",
     "[MyPhone]\r\nMyPhoneScreen=2\r\nSetupAOMPage=3\r\n\r\n", {{39, 2, nullptr}, {43, 3, nullptr}}},
    {"a refused value leaves the next lines working", kNone, kNone,
     "[System]\nTimeZone=30\nLanguage=2\n", "[System]\r\nLanguage=2\r\n\r\n",
     {{12, 9, nullptr}, {0, 2, nullptr}}},
    {"TRUE, FALSE and integers in any base", kNone,
     "[System]\r\nPort=010\r\nRtpPort=abc\r\nCodec=-2\r\n[Applications]\r\nBrightness=0x10\r\n"
     "KeySound=TRUE\r\n[MyPhone]\r\nMyPhoneEnbloc=FALSE\r\nMyPhoneScreen=7 apples\r\n",
     kNone,
     "[System]\r\nPort=8\r\nRtpPort=0\r\nCodec=-2\r\n[Applications]\r\nBrightness=16\r\n"
     "[MyPhone]\r\nMyPhoneScreen=7\r\nMyPhoneEnbloc=0\r\n\r\n",
     {{7, 8, nullptr}, {8, 0, nullptr}, {9, -2, nullptr}, {32, 16, nullptr}, {33, 1, nullptr},
      {40, 0, nullptr}, {39, 7, nullptr}}},
    {"blanks inside the brackets name no section", kNone, kNone,
     "[ System ]\r\nLanguage=3\r\n[System]x\r\nCodec=4\r\n", "[System]\r\nCodec=4\r\n\r\n",
     {{0, 0, nullptr}, {9, 4, nullptr}}},
    {"comments, blank lines, blanks and CR-only line ends", kNone, kNone,
     "  ; a comment\r# another\r\r\n\t [Message]\r  MsgBell = 1 \r", "[Message]\r\nMsgBell=1\r\n\r\n",
     {{36, 1, nullptr}}},
    {"texts are trimmed and cut to their maximum", kNone, kNone,
     "[System]\nUserPassword= 123456789 \n[TimeServer]\nServer1=  127.0.0.9\n[MyPhone]\n"
     "BacklightTimeStart=123\n",
     "[System]\r\nUserPassword=123456\r\n[TimeServer]\r\nServer1=127.0.0.9\r\n[MyPhone]\r\n"
     "BacklightTimeStart=12\r\n\r\n",
     {{4, 0, "123456"}, {27, 0, "127.0.0.9"}, {44, 0, "12"}}},
    {"a text cut to its maximum is trimmed again, so it reads back the same", kNone, kNone,
     "[System]\nUserPassword=12345 789\n", "[System]\r\nUserPassword=12345\r\n\r\n",
     {{4, 0, "12345"}}},
    {"unknown keys, lines without '=' and fixed entries fail alone", kNone, kNone,
     "[System]\nFoo=1\nLanguage\n*AdminPw=x\nCodec=2\nbrightness=3\n[OpenSip]\n*SipPort=1\n"
     "[Nowhere]\nCodec=5\n",
     "[System]\r\nCodec=2\r\n\r\n", {{9, 2, nullptr}, {1, 0, "46-9-380-1275"}, {47, 5060, nullptr}}},
    {"addresses are written as signed numbers", kNone, "[System]\nDhcpSid=-1062729206\n", kNone,
     "[System]\r\nDhcpSid=-1062729206\r\n\r\n", {{16, int32_t(0xC0A80A0A), nullptr}}},
    {"a one-shot value equal to the default changes nothing", kNone,
     "[Applications]\nBrightness=4\n", kNone, kNone, {{32, 4, nullptr}}},
    {"no one-shot files: internal.ini is only read", "[Message]\r\nMsgBell=1\r\n\r\n", kNone,
     kNone, kSame, {{36, 1, nullptr}}},
};

class MergeTest : public IniTest, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(MergeTest, StartUpMergesAndRewrites) {
  const MergeCase& c = GetParam();
  // A null entry creates no file at all, which differs from an empty one. All files must be in
  // place before q_confs_init, which reads them.
  if (c.internal) put("internal.ini", c.internal);
  if (c.system) put("system.ini", c.system);
  if (c.user) put("user.ini", c.user);
  EXPECT_EQ(q_confs_init(), 0);
  for (const Value& v : c.expect) {
    // text() makes a std::string, so contents are compared; EXPECT_EQ on two char pointers would
    // compare addresses.
    if (v.text) EXPECT_EQ(text(v.uid), v.text) << c.name << ", uid " << v.uid;
    else EXPECT_EQ(q_confs_get(v.uid), v.number) << c.name << ", uid " << v.uid;
  }
  if (c.expect_internal == kNone) EXPECT_FALSE(exists("internal.ini")) << c.name;
  else if (c.expect_internal == kSame) EXPECT_EQ(get("internal.ini"), c.internal) << c.name;
  else EXPECT_EQ(get("internal.ini"), c.expect_internal) << c.name;
  // Both one-shot files have to be gone, or a '*' line in them would override the user's later
  // setting at every start.
  EXPECT_FALSE(exists("system.ini")) << c.name;
  EXPECT_FALSE(exists("user.ini")) << c.name;
  // internal.ini_b is the temporary file a save writes first; after a finished save none is left.
  EXPECT_FALSE(exists("internal.ini_b")) << c.name;
  EXPECT_EQ(q_confs_is_changed(0), 0) << c.name;
  EXPECT_EQ(sim::volume_open_count(), 0) << c.name;
  // what was written reads back the same after a reboot
  std::vector<intptr_t> before;
  for (int uid = 0; uid < Q_CONFS_MAX_UID; ++uid) before.push_back(q_confs_get(uid));
  // With the one-shot files deleted, internal.ini is the sole source of changed values at this
  // second start.
  reboot();
  q_confs_init();
  for (int uid = 0; uid < Q_CONFS_MAX_UID; ++uid) {
    if (confs_ent[uid].flags & Q_CONFS_F_STRING)
      EXPECT_STREQ(reinterpret_cast<const char*>(q_confs_get(uid)),
                   reinterpret_cast<const char*>(before[size_t(uid)])) << c.name << " " << uid;
    else
      EXPECT_EQ(q_confs_get(uid), before[size_t(uid)]) << c.name << " " << uid;
  }
}
// The case names hold blanks and quotes, which GoogleTest doesn't accept in test names, so they go
// through case_names.
INSTANTIATE_TEST_SUITE_P(Ini, MergeTest, ::testing::ValuesIn(kMerges),
                         case_names([](const MergeCase& c) { return c.name; }));

TEST_F(IniTest, StartUpRunsOnce) {
  put("user.ini", "[Applications]\nBrightness=5\n");
  EXPECT_EQ(q_confs_init(), 0);
  // The '*' would force 6 if this file were read. The value stays 5 and the file survives, so a
  // second q_confs_init neither reads nor deletes anything until a power-on reset.
  put("user.ini", "[Applications]\n*Brightness=6\n");
  EXPECT_EQ(q_confs_init(), 0);
  EXPECT_EQ(q_confs_get(32), 5);
  EXPECT_TRUE(exists("user.ini"));
}

TEST_F(IniTest, ALongLineIsReadIn199CharacterRuns) {
  // what follows the first 199 characters is a line of its own
  std::string line = "Language=1" + std::string(189, ' ') + "Codec=3";
  // "Language=1" is 10 characters and the 189 blanks fill it up to 199, so "Codec=3" starts the
  // next run and is taken as a line. The blanks are trimmed, and Language still reads as 1.
  put("user.ini", "[System]\n" + line + "\n");
  q_confs_init();
  EXPECT_EQ(q_confs_get(0), 1);
  EXPECT_EQ(q_confs_get(9), 3);
}

// ---- the writer and the save ----
TEST_F(IniTest, SaveWritesOnlyChangedEntries) {
  EXPECT_EQ(q_confs_save("internal", "ini"), 0);
  EXPECT_FALSE(exists("internal.ini")) << "a save with nothing changed touches no file";
  EXPECT_FALSE(exists("internal.ini_b"));
  q_confs_set(32, 5);
  // The result is the number of bytes written: 16 for the section line, 14 for the entry and 2 for
  // the closing empty line. That it equals the uid is chance.
  EXPECT_EQ(q_confs_file_flush(), 32);
  EXPECT_EQ(get("internal.ini"), "[Applications]\r\nBrightness=5\r\n\r\n");
  EXPECT_FALSE(exists("internal.ini_b"));
  EXPECT_EQ(q_confs_is_changed(0), 0);
  // The flush cleared the change counter, so a second one has nothing to write.
  EXPECT_EQ(q_confs_file_flush(), 0);
  // a shorter file replaces a longer one whole
  q_confs_set(32, 4);
  // Going back to the default 4 is a change that must be saved too. The entry drops out of the
  // file, and the closing CR LF makes up the 2 bytes.
  EXPECT_EQ(q_confs_file_flush(), 2);
  EXPECT_EQ(get("internal.ini"), "\r\n");
}

TEST_F(IniTest, WriterIntoABufferIsBounded) {
  q_confs_set(0, 1);
  q_confs_set(27, "127.0.0.5");
  q_confs_set(47, 1);   // refused
  char buf[400];
  // 10 + 12 + 14 + 19 bytes. The text has no closing empty line, unlike the file a save leaves.
  EXPECT_EQ(q_confs_get_ini(-1, buf, sizeof buf), 55);
  EXPECT_STREQ(buf, "[System]\r\nLanguage=1\r\n[TimeServer]\r\nServer1=127.0.0.5\r\n");
  // -1 stands for no descriptor. Giving neither target, or both as on the next line, writes
  // nothing and returns 0.
  EXPECT_EQ(q_confs_get_ini(-1, nullptr, 400), 0) << "exactly one of descriptor and buffer";
  EXPECT_EQ(q_confs_get_ini(5, buf, 400), 0);
  // the writer stops once the bytes reach size - 100
  for (int uid = 13; uid <= 25; ++uid) q_confs_set(uid, 1000 + uid);
  sim::ConsoleCapture cap;
  // With 130 bytes the writer stops once 30 are reached. The first section and entry make 22, so
  // at least one more line follows, and the stop is reported by one assertion on the console.
  char small[130];
  int n = q_confs_get_ini(-1, small, sizeof small);
  EXPECT_GE(n, 30);
  EXPECT_LT(n, int(sizeof small));
  EXPECT_EQ((int)count_assertions(cap.text()), 1);
  // Here size - 100 is negative, so the hard limit applies: 19 characters and the terminator.
  char tiny[20];
  n = q_confs_get_ini(-1, tiny, sizeof tiny);
  EXPECT_EQ(n, 19) << "never past the buffer";
  // Unlike q_confs_get_ini, which could be called repeatedly above, this call clears the change
  // counter, so the second one finds nothing to write.
  EXPECT_EQ(q_confs_write_ini(-1, buf, sizeof buf) > 0, true);
  EXPECT_EQ(q_confs_write_ini(-1, buf, sizeof buf), 0) << "the counter was cleared";
}

TEST_F(IniTest, LoadModes) {
  char text1[] = "[Applications]\nBrightness=5\n*Brightness=6\n";
  // In mode 1 what counts is whether the entry was at its default when this load first met it: the
  // plain 5 is applied, and then '*' may still replace it with 6.
  EXPECT_EQ(q_confs_load(-1, text1, 1), 0);
  EXPECT_EQ(q_confs_get(32), 6) << "Brightness was at its default when first met";
  char text2[] = "[Applications]\n*Brightness=7\n*MenuType=3\n";
  EXPECT_EQ(q_confs_load(-1, text2, 1), 0);
  // MenuType, still at its default, takes its value from the same text.
  EXPECT_EQ(q_confs_get(32), 6) << "changed before this load: mode 1 leaves it";
  EXPECT_EQ(q_confs_get(31), 3);
  char text3[] = "[Applications]\n*Brightness=8\n";
  // The load reports success although it applies nothing.
  EXPECT_EQ(q_confs_load(-1, text3, 2), 0);
  EXPECT_EQ(q_confs_get(32), 6) << "other modes apply nothing";
  char text4[] = "[Applications]\n";
  // As with the writer, exactly one source is allowed: a descriptor together with a text fails,
  // and so does neither.
  EXPECT_EQ(q_confs_load(3, text4, 0), -1);
  EXPECT_EQ(q_confs_load(-1, nullptr, 0), -1);
}

TEST_F(IniTest, OneShotFileNamesAndDeletes) {
  put("user.ini", "[Message]\nMsgBell=1\n");
  EXPECT_EQ(q_confs_load_file("user.ini", 0), 0);
  EXPECT_EQ(q_confs_load_file("none.ini", 0), -1);
  // Loading leaves the file in place, so the first delete succeeds and the second finds nothing.
  EXPECT_EQ(q_confs_del_file("user.ini"), 0);
  EXPECT_EQ(q_confs_del_file("user.ini"), -1);
  EXPECT_EQ(q_confs_load_internal("internal", "ini", 0) < 0, true);
}

// ---- power cuts ----
TEST_F(IniTest, ATemporaryFileLeftAloneIsTakenAtStartUp) {
  // The closing empty line marks the temporary file as complete. Start-up can then finish the
  // interrupted save: it takes the values and puts the file in the place of internal.ini.
  put("internal.ini_b", "[Applications]\r\nBrightness=5\r\n\r\n");
  q_confs_init();
  EXPECT_EQ(q_confs_get(32), 5);
  EXPECT_EQ(get("internal.ini"), "[Applications]\r\nBrightness=5\r\n\r\n");
  EXPECT_FALSE(exists("internal.ini_b"));
}

TEST_F(IniTest, ATornTemporaryFileIsNotTaken) {
  // All of these lack the closing empty line. The third is the closest call: its entry is whole,
  // yet the file can't be told from one cut before further entries.
  static const char* const kTorn[] = {"[Applications]\r\nBrightness=5", "[Applications]\r\nBright",
                                      "[Applications]\r\nBrightness=5\r\n", "\r", ""};
  for (const char* t : kTorn) {
    put("internal.ini_b", t);
    // q_confs_init does its work once per power-on, so each round needs a reboot.
    reboot();
    q_confs_init();
    EXPECT_EQ(q_confs_get(32), 4) << t;
    EXPECT_FALSE(exists("internal.ini")) << t;
    EXPECT_EQ(get("internal.ini_b"), t) << "kept as it was";
  }
}

// Cuts the power at every changing operation of a save in turn and boots
// again: the tree comes back either as it was or as it was saved.
TEST_F(IniTest, APowerCutDuringASaveLeavesTheOldOrTheNewFile) {
  struct Start {
    const char* name;
    const char* internal;   // before the save
    intptr_t old_value;     // Brightness that file gives
  };
  // The third start has the same old file as the first; its leftover is written in the loop. That
  // leftover has no closing line, so its Brightness=9 must not count and the old value stays 6.
  static const Start kStarts[] = {
      {"over an old file", "[Applications]\r\nBrightness=6\r\nMenuType=1\r\n\r\n", 6},
      {"the first save", nullptr, 4},
      {"over a leftover temporary file", "[Applications]\r\nBrightness=6\r\nMenuType=1\r\n\r\n", 6},
  };
  for (const Start& s : kStarts) {
    bool completed = false;
    // k is the number of changing operations let through before the cut. It grows by one each
    // round until the save gets through whole, so each step of the save is cut once.
    for (int k = 0; !completed && k < 20; ++k) {
      fs::remove_all(host_);
      fs::create_directories(host_);
      if (s.internal) put("internal.ini", s.internal);
      // The row is told by its address, as nothing in its fields marks the leftover file.
      if (&s == &kStarts[2]) put("internal.ini_b", "[Applications]\r\nBrightness=9");
      reboot();
      q_confs_init();
      // Checks the starting point first; if it were off, the old-or-new test below would mean
      // nothing.
      ASSERT_EQ(q_confs_get(32), s.old_value) << s.name;
      // Two entries are changed, so a mixture shows: Brightness 5 with the old MenuType is neither
      // the old nor the new state.
      q_confs_set(32, 5);
      q_confs_set(31, 2);
      // Armed after start-up, so that k counts the operations of the save and none of
      // q_confs_init.
      vol_->cut_power_after(k);
      int r = q_confs_file_flush();
      completed = !vol_->power_is_off();
      if (completed) {
        EXPECT_GT(r, 0) << s.name << " k=" << k;
      } else {
        EXPECT_EQ(r, -1) << s.name << " k=" << k << ": a cut save is no success";
      }
      reboot();
      q_confs_init();
      intptr_t b = q_confs_get(32), m = q_confs_get(31);
      bool is_new = b == 5 && m == 2;
      // MenuType is 1 where the old file sets it, and the default 0 where there was no file.
      bool is_old = b == s.old_value && m == (s.internal ? 1 : 0);
      EXPECT_TRUE(is_new || is_old) << s.name << " k=" << k << ": Brightness " << b
                                    << ", MenuType " << m;
      if (completed) {
        // Once the flush has reported success, falling back to the old state is no longer
        // acceptable.
        EXPECT_TRUE(is_new) << s.name;
      }
    }
    // Without this check, a save that was cut in all 20 rounds would pass, and its last steps
    // would go untested.
    EXPECT_TRUE(completed) << s.name << ": the save ends within 20 changes";
  }
}

TEST_F(IniTest, AFailedSaveKeepsTheChangesAndTheOneShotFiles) {
  put("internal.ini", "[Applications]\r\nBrightness=6\r\n\r\n");
  put("user.ini", "[Applications]\r\nMenuType=2\r\n");
  vol_->cut_power_after(1);   // the temporary file is made, its first write is cut
  q_confs_init();
  // The merge took effect in memory although it couldn't be saved.
  EXPECT_EQ(q_confs_get(31), 2);
  EXPECT_GT(q_confs_is_changed(0), 0) << "still to be saved";
  vol_->restore_power();
  // Deleting user.ini before a good save would lose MenuType=2 for good, as it is not in
  // internal.ini yet.
  EXPECT_TRUE(exists("user.ini")) << "kept for the next start";
  EXPECT_EQ(get("internal.ini"), "[Applications]\r\nBrightness=6\r\n\r\n");
  // The change counter is still set, so the same session can save again without a reboot, and both
  // the old and the merged entry reach the file.
  EXPECT_GT(q_confs_file_flush(), 0);
  EXPECT_EQ(get("internal.ini"), "[Applications]\r\nMenuType=2\r\nBrightness=6\r\n\r\n");
}

}  // namespace
