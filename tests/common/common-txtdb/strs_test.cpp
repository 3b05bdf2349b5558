// The string database: the qstr.bin that the build's tool writes loads,
// switches language at run time and calls the change callbacks; damaged
// copies are refused without a crash and leave every text "(Null)".
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "common/common-txtdb/q_strs.h"
#include "sim/volume.h"
#include "support/flash_configs.h"
#include "support/param_names.h"

namespace fs = std::filesystem;

namespace {

// Builds string database images in memory, stores them as qstr.bin on the simulated volume, loads
// them and reads the texts back by id. Most tests follow the same path: make_image or a table of
// damages produces the bytes, put_qstr stores them, q_strs_init loads them, and
// q_strs_change_language switches between the blocks. The database is global, so the fixture
// resets it before and after each test. Language callbacks log to g_seen, which a test clears
// before the switch it wants to observe. The last test reads from several tasks while another
// switches.
struct Lang {
  uint16_t id;
  std::string name;   // up to 14 bytes in the field
  std::vector<std::string> texts;
};

// Numbers are stored low byte first, whatever the byte order of the host.
void put16(std::string& o, uint32_t v) {
  o += char(v & 0xFF);
  o += char((v >> 8) & 0xFF);
}
void put32(std::string& o, uint32_t v) {
  for (int i = 0; i < 4; ++i) o += char((v >> (8 * i)) & 0xFF);
}

// The file's layout, written out field by field.
std::string make_image(const std::vector<Lang>& langs, uint32_t strings = 760) {
  // The header takes 8 bytes: the magic, then the language count and the string count, 2 bytes
  // each. The string count comes from the parameter and isn't derived from the texts, so an image
  // can declare more texts than it holds.
  std::string head = "QSTR";
  put16(head, uint32_t(langs.size()));
  put16(head, strings);
  std::string blocks;
  // The blocks start behind the table of 24-byte entries: with two languages at 8 + 48 = 56.
  uint32_t off = uint32_t(8 + 24 * langs.size());
  for (const Lang& l : langs) {
    std::string b;
    // Texts have no index; their position in the block is their id, so even an empty text must add
    // its zero byte.
    for (const auto& t : l.texts) b += t + '\0';
    put32(head, uint32_t(b.size()));
    // Offsets count from the start of the file, not from the first block.
    put32(head, off + uint32_t(blocks.size()));
    put16(head, l.id);
    std::string name = l.name;
    // The field is padded with zeros or cut to 14 bytes; a name of exactly 14 therefore has no
    // terminator.
    name.resize(14, '\0');
    head += name;
    blocks += b;
  }
  return head + blocks;
}

std::vector<std::string> texts(const std::string& prefix, int n = 760) {
  std::vector<std::string> v;
  // The id is part of the text, so a text delivered for the wrong id shows up in a comparison.
  for (int i = 0; i < n; ++i) v.push_back(prefix + std::to_string(i));
  return v;
}

// Overwrites a field in place and leaves the size alone; all four bytes from the given position
// must lie inside the image.
void set32(std::string& img, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) img[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}
void set16(std::string& img, size_t at, uint32_t v) {
  img[at] = char(v & 0xFF);
  img[at + 1] = char((v >> 8) & 0xFF);
}

class StringDbTest : public FreshFlashConfigsTest {
 protected:
  void SetUp() override {
    FreshFlashConfigsTest::SetUp();
    // The reset follows the base set-up and precedes the base tear-down, so the database is
    // cleared while the fixture's files are still there.
    q_strs_power_on_reset();
  }
  void TearDown() override {
    q_strs_power_on_reset();
    FreshFlashConfigsTest::TearDown();
  }
  void put_qstr(const std::string& bytes) {
    put("qstr.bin", bytes);
  }
};

struct Seen {
  std::vector<int> ids;
  std::vector<std::string> args;
};
Seen g_seen;
void on_change(QLangInfo* l, void* arg) {
  g_seen.ids.push_back(l->id);
  // The argument is read as a C string, so callbacks that will be called must be registered with a
  // non-null text.
  g_seen.args.push_back(static_cast<const char*>(arg));
}

// ---- the file the build lays out ----
TEST_F(StringDbTest, TheBuiltFileLoadsAndSwitchesLanguage) {
  std::ifstream in(std::string(PHONE_BINARY_DIR) + "/configs-seed/qstr.bin", std::ios::binary);
  ASSERT_TRUE(in) << "the build lays out configs-seed/qstr.bin";
  put_qstr(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  ASSERT_EQ(q_strs_init(), 0);
  EXPECT_EQ(q_strs_init(), 0) << "loaded once";

  const QStrDbInfo* info = q_strs_get_info();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(std::string(info->magic, 4), "QSTR");
  ASSERT_EQ(info->max_language, 2);
  EXPECT_EQ(info->lang[0].id, 0);
  EXPECT_STREQ(info->lang[0].name, "English");
  EXPECT_EQ(info->lang[1].id, 1);
  EXPECT_STREQ(info->lang[1].name, "\xC7\xD1\xB1\xB9\xBE\xEE");   // EUC-KR of the Korean name
  // Two entries of 24 bytes behind the 8-byte header put the first block at 56, and the second
  // follows without a gap.
  EXPECT_EQ(info->lang[0].offset, 8u + 2 * 24);
  EXPECT_EQ(info->lang[1].offset, info->lang[0].offset + info->lang[0].len);

  // the first language is selected at load
  EXPECT_STREQ(_q_strs_get(9), "OK");
  EXPECT_STREQ(_q_strs_get(7), "Error");
  EXPECT_STREQ(_q_strs_get(646), "Sun");
  EXPECT_STREQ(_q_strs_get(5), "(str 5)") << "an id without a known text names itself";
  EXPECT_STREQ(_q_strs_get(759), "(str 759)");
  // Reading an id and asking whether it has a text are different questions: id 5 reads as "(str
  // 5)" but counts as having none.
  EXPECT_FALSE(q_strs_has_text(5)) << "the stand-in is no text";
  EXPECT_FALSE(q_strs_has_text(-1));
  EXPECT_TRUE(q_strs_has_text(9));
  EXPECT_TRUE(q_strs_has_text(440)) << "the first user picture's name";
  const char* ok_en = _q_strs_get(9);

  // Registration stores these pointers and the callbacks read them later, so the arrays are static
  // and outlive the test body.
  static char a1[] = "toolkit", a2[] = "soft keys";
  ASSERT_EQ(q_strs_add_chg_callback(on_change, a1), 0);
  ASSERT_EQ(q_strs_add_chg_callback(on_change, a2), 0);
  g_seen = {};
  EXPECT_EQ(q_strs_change_language(1), 0);
  // Both callbacks ran once with the new language's id, and the arguments show the order of
  // registration.
  EXPECT_EQ(g_seen.ids, (std::vector<int>{1, 1}));
  EXPECT_EQ(g_seen.args, (std::vector<std::string>{"toolkit", "soft keys"}));
  EXPECT_STREQ(_q_strs_get(9), "\xC8\xAE\xC0\xCE");              // EUC-KR of the Korean "OK"
  EXPECT_STREQ(_q_strs_get(667), "\xC7\xD1\xB1\xDB") << "the hangul mode's box";
  EXPECT_STREQ(ok_en, "OK") << "a pointer kept across a switch keeps the old text";

  g_seen = {};
  EXPECT_EQ(q_strs_change_language(1), 0);
  EXPECT_TRUE(g_seen.ids.empty()) << "switching to the current language calls nobody";
  EXPECT_EQ(q_strs_change_language(7), -1);
  EXPECT_STREQ(_q_strs_get(9), "\xC8\xAE\xC0\xCE") << "an unknown id keeps the language";
  EXPECT_EQ(q_strs_change_language(0), 0);
  EXPECT_STREQ(_q_strs_get(9), "OK");
  // The log was last cleared before the attempt with id 7, so these two entries also show that the
  // failed switch called nobody.
  EXPECT_EQ(g_seen.ids, (std::vector<int>{0, 0}));
  EXPECT_STREQ(_q_strs_get(-1), "(Null)");
  EXPECT_STREQ(_q_strs_get(760), "(Null)");
}

// The ids of a table in data/qstr, with their texts.
std::map<int, std::string> table_texts(const std::string& file) {
  // A file that can't be opened yields an empty map, which the size check of the caller turns into
  // a failure.
  std::ifstream in(std::string(PHONE_SOURCE_DIR) + "/data/qstr/" + file);
  std::map<int, std::string> texts;
  std::string line;
  while (std::getline(in, line)) {
    size_t tab = line.find('\t');
    // Only lines that begin with a digit and contain a tab are entries. The digit check also keeps
    // std::stoi from throwing on a line without a number.
    if (line.empty() || !std::isdigit((unsigned char)line[0]) || tab == std::string::npos) continue;
    // If an id appears twice, the later line wins.
    texts[std::stoi(line.substr(0, tab))] = line.substr(tab + 1);
  }
  return texts;
}

TEST_F(StringDbTest, EveryTextHasItsKoreanText) {
  auto en = table_texts("en.txt"), ko = table_texts("ko.txt");
  ASSERT_GT(en.size(), 300u);
  // The comparison runs in both directions, so the two tables must hold exactly the same ids.
  for (const auto& [id, text] : en) EXPECT_EQ(ko.count(id), 1u) << "id " << id << " \"" << text << "\" has no Korean text";
  for (const auto& [id, text] : ko) EXPECT_EQ(en.count(id), 1u) << "Korean id " << id << " has no English text";
  // the input-mode boxes: hangul first in Korean, the letters, the numbers
  EXPECT_EQ(ko[667] + " " + ko[668] + " " + ko[669] + " " + ko[670], "한글 ABC abc 123");
  // Indexing a map adds an empty text for a missing id, so a gap shows as a mismatch here, not as
  // a crash.
  EXPECT_EQ(en[667] + " " + en[668] + " " + en[669] + " " + en[670], "ABC abc 123 Sym");
}

TEST_F(StringDbTest, WithoutAFileEveryTextIsNull) {
  sim::ConsoleCapture cap;
  EXPECT_EQ(q_strs_init(), -1);
  EXPECT_NE(cap.text().find("[STRDB] no /configs/qstr.bin"), std::string::npos);
  EXPECT_STREQ(_q_strs_get(0), "(Null)");
  EXPECT_STREQ(_q_strs_get(759), "(Null)");
  // With nothing loaded, switching and registering fail as well, even for language id 0.
  EXPECT_EQ(q_strs_change_language(0), -1);
  EXPECT_EQ(q_strs_add_chg_callback(on_change, nullptr), -1);
  EXPECT_EQ(q_strs_get_info(), nullptr);
  EXPECT_EQ(sim::volume_open_count(), 0);
}

// ---- damaged files ----
struct Damage {
  const char* name;
  // Edits the copy it is given, and may change its length too.
  void (*spoil)(std::string& img);
};
// Googletest finds this by its name and prints the damage's name instead of the raw bytes of the
// struct.
void PrintTo(const Damage& c, std::ostream* os) { *os << c.name; }

const std::string kGood = make_image({{0, "English", texts("e")}, {1, "Korean", texts("k")}});
// These are the positions of the first and second table entry, 8 and 32. Within an entry the
// length comes first and the offset 4 bytes later.
constexpr size_t kTable = 8, kEntry1 = 8 + 24;

// Positions 4 and 6 are the language and string counts of the header. Eleven languages would need
// a table up to byte 8 + 24 * 11 = 272, while the texts of this image begin at 56.
const Damage kDamages[] = {
    {"empty file", [](std::string& i) { i.clear(); }},
    {"shorter than the header", [](std::string& i) { i.resize(7); }},
    {"another magic", [](std::string& i) { i[3] = 'X'; }},
    {"759 strings", [](std::string& i) { set16(i, 6, 759); }},
    {"12 languages", [](std::string& i) { set16(i, 4, 12); }},
    {"no language", [](std::string& i) { set16(i, 4, 0); }},
    {"11 languages named, 2 there", [](std::string& i) { set16(i, 4, 11); }},
    {"cut inside the language table", [](std::string& i) { i.resize(kEntry1 + 10); }},
    {"cut inside the last block", [](std::string& i) { i.resize(i.size() - 1); }},
    {"a block beyond the end", [](std::string& i) { set32(i, kEntry1 + 4, uint32_t(i.size())); }},
    {"a length beyond the end", [](std::string& i) { set32(i, kEntry1, uint32_t(i.size())); }},
    {"offset and length wrap 32 bits",
     [](std::string& i) {
       // Added in 32 bits, 0xFFFFFFF0 + 0x20 wraps to 0x10, which looks well inside the file. A
       // bounds check on the plain sum would let this through.
       set32(i, kTable + 4, 0xFFFFFFF0u);
       set32(i, kTable, 0x20);
     }},
    {"a block over the table", [](std::string& i) { set32(i, kTable + 4, 0); }},
    {"a block without its last zero byte",
     [](std::string& i) {
       // Two bytes of the length are enough here: the 760 texts "e0" to "e759" take 2930
       // characters and 760 terminators, 3690 bytes in all.
       uint32_t len = uint32_t(uint8_t(i[kTable])) | uint32_t(uint8_t(i[kTable + 1])) << 8;
       set32(i, kTable, len - 1);   // the first block loses its final terminator
     }},
    {"garbage after a true magic", [](std::string& i) { i = "QSTR" + std::string(40, '\xFF'); }},
};

class DamagedTest : public StringDbTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedTest, IsRefusedAndLeavesTheDatabaseEmpty) {
  const Damage& d = GetParam();
  // The spoiling works on a copy, so the shared good image stays intact for the other cases.
  std::string img = kGood;
  d.spoil(img);
  put_qstr(img);
  // the check of a file without loading it says the same, and loads nothing
  EXPECT_NE(q_strs_file_problem("/configs/qstr.bin"), nullptr) << d.name;
  EXPECT_EQ(q_strs_get_info(), nullptr) << d.name;
  {
    // The inner scope limits the capture to the load, so the refusal must be printed by
    // q_strs_init itself.
    sim::ConsoleCapture cap;
    EXPECT_EQ(q_strs_init(), -1) << d.name;
    EXPECT_NE(cap.text().find("[STRDB] /configs/qstr.bin refused: "), std::string::npos)
        << d.name << ": " << cap.text();
  }
  EXPECT_STREQ(_q_strs_get(0), "(Null)") << d.name;
  EXPECT_EQ(q_strs_get_info(), nullptr) << d.name;
  EXPECT_EQ(q_strs_change_language(0), -1) << d.name;
  EXPECT_EQ(sim::volume_open_count(), 0) << d.name << ": the file is closed again";
  // The same bytes handed over in memory must be refused too, so the checks don't depend on the
  // file path.
  EXPECT_EQ(q_strs_init_from_bytes(img.data(), img.size()), -1) << d.name;
  EXPECT_STREQ(_q_strs_get(0), "(Null)") << d.name;
}
INSTANTIATE_TEST_SUITE_P(Strs, DamagedTest, ::testing::ValuesIn(kDamages),
                         case_names([](const Damage& c) { return c.name; }));

TEST_F(StringDbTest, TheGoodImageOfTheDamageTableLoads) {
  put_qstr(kGood);
  // This is the counterpart of the damage cases: if the unspoiled image were refused too, those
  // would pass without proving anything.
  EXPECT_EQ(q_strs_file_problem("/configs/qstr.bin"), nullptr);
  EXPECT_EQ(q_strs_get_info(), nullptr) << "checked, not loaded";
  EXPECT_NE(q_strs_file_problem("/configs/none.bin"), nullptr);
  ASSERT_EQ(q_strs_init(), 0);
  EXPECT_STREQ(_q_strs_get(759), "e759");
  EXPECT_EQ(q_strs_change_language(1), 0);
  EXPECT_STREQ(_q_strs_get(0), "k0");
}

// ---- short blocks, names, callbacks ----
TEST_F(StringDbTest, AShortBlockKeepsThePreviousLanguagesTexts) {
  // The first block has 759 texts although the header says 760, so id 759 has no text in it.
  // Language 4 stands first in the table and is therefore the one selected at load.
  put_qstr(make_image({{4, "Deutsch", texts("d", 759)}, {0, "English", texts("e")}}));
  ASSERT_EQ(q_strs_init(), 0);
  EXPECT_STREQ(_q_strs_get(758), "d758");
  EXPECT_STREQ(_q_strs_get(759), "(Null)") << "never a null pointer for a reader";
  ASSERT_EQ(q_strs_change_language(0), 0);
  EXPECT_STREQ(_q_strs_get(759), "e759");
  // The order matters: language 0 must be active first, so that id 759 holds "e759" before the
  // short block is selected again.
  ASSERT_EQ(q_strs_change_language(4), 0);
  EXPECT_STREQ(_q_strs_get(0), "d0");
  EXPECT_STREQ(_q_strs_get(759), "e759") << "the short block leaves the last text as it was";
}

TEST_F(StringDbTest, EmptyTextsAndLongNamesAreBounded) {
  std::vector<std::string> t = texts("x");
  // The empty text is reported but doesn't end the load, and the texts behind it keep their ids.
  t[3] = "";
  put_qstr(make_image({{2, "Italiano-lungo", t}}));   // 14 bytes, no terminator in the field
  sim::ConsoleCapture cap;
  ASSERT_EQ(q_strs_init(), 0);
  EXPECT_NE(cap.text().find("q_assert_failed()"), std::string::npos) << "the empty text is reported";
  EXPECT_STREQ(_q_strs_get(3), "");
  EXPECT_STREQ(_q_strs_get(4), "x4");
  // The loaded name keeps 13 of the 14 bytes, because the last place goes to the terminator.
  EXPECT_STREQ(q_strs_get_info()->lang[0].name, "Italiano-lung");
}

TEST_F(StringDbTest, FiftyCallbacksAtMost) {
  put_qstr(kGood);
  ASSERT_EQ(q_strs_init(), 0);
  static char arg[] = "n";
  for (int i = 0; i < 50; ++i) ASSERT_EQ(q_strs_add_chg_callback(on_change, arg), 0) << i;
  EXPECT_EQ(q_strs_add_chg_callback(on_change, arg), -1);
  EXPECT_EQ(q_strs_add_chg_callback(nullptr, arg), -1);
  g_seen = {};
  q_strs_change_language(1);
  // The refused registrations left no trace: one switch makes exactly 50 calls.
  EXPECT_EQ(g_seen.ids.size(), 50u);
}

TEST_F(StringDbTest, LoadingFromBytesMatchesLoadingTheFile) {
  std::string img = make_image({{10, "Svenska", texts("s")}});
  ASSERT_EQ(q_strs_init_from_bytes(img.data(), img.size()), 0);
  EXPECT_STREQ(_q_strs_get(100), "s100");
  EXPECT_EQ(q_strs_get_info()->lang[0].id, 10);
  // No descriptor is kept, since no file was involved.
  EXPECT_EQ(qsdb->fd, -1);
}

}  // namespace

namespace {
// ---- readers in other tasks during a switch ----
TEST_F(StringDbTest, ReadersInOtherTasksSeeAWholeTextOfOneLanguageDuringSwitches) {
  // Both temporary images are gone after this statement, so the texts read below can't be borrowed
  // from them. The two calls build equal images, which makes the size of one fit the data of the
  // other.
  ASSERT_EQ(q_strs_init_from_bytes(make_image({{0, "A", texts("alpha-")}, {1, "B", texts("beta-")}}).data(),
                                   make_image({{0, "A", texts("alpha-")}, {1, "B", texts("beta-")}}).size()),
            0);
  std::atomic<int> bad{0};
  std::atomic<bool> done{false};
  // The gate starts empty and holds the tasks back. Each one that gets through gives it on at
  // once, so a single semGive releases all five.
  SEM_ID gate = semBCreate(SEM_Q_FIFO, SEM_EMPTY);
  for (int r = 0; r < 4; ++r) {
    spawn_fn(("tReader" + std::to_string(r)).c_str(), [&, r] {
      semTake(gate, WAIT_FOREVER);
      semGive(gate);
      for (int round = 0; round < 60 && !done; ++round) {
        // The four readers share the ids out: reader 0 takes 0, 4, 8 and so on, reader 1 takes 1,
        // 5, 9.
        for (int id = r; id < 760; id += 4) {
          // The text is copied once and both comparisons use the copy. Fetching it twice could
          // straddle a switch and count a good text as bad.
          std::string t = _q_strs_get(id);
          if (t != "alpha-" + std::to_string(id) && t != "beta-" + std::to_string(id)) ++bad;
        }
      }
    });
  }
  spawn_fn("tSwitcher", [&] {
    semTake(gate, WAIT_FOREVER);
    semGive(gate);
    // Language 0 is active at the start and the first step selects 1, so all 200 calls are real
    // switches.
    for (int i = 0; i < 200; ++i) q_strs_change_language(i % 2 ? 0 : 1);
  });
  semGive(gate);
  // The tasks use gate, done and bad by reference, so they have to be finished before the
  // semaphore is deleted and the locals go away.
  settle();
  done = true;
  EXPECT_EQ(bad.load(), 0);
  semDelete(gate);
}
}  // namespace
