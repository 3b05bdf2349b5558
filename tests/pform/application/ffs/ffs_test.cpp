// The flash file system: format, path resolution, the open modes, reads,
// writes, seeks, removal, the room check, the compaction and the replacing
// write that keeps the old copy until the new one is in, the start that
// seals a torn entry with fields in range and rebuilds an entry list that
// lost its template directories.
#include "pform/application/ffs/ffs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bsp/flash/flash_fixture.h"

namespace {

// Fixture for the tests below. It boots the phone on a fresh flash so that the section gets
// formatted, then lets a test compare two views: what the file calls return and the raw bytes of
// the section.
class Ffs : public FreshFlashTest {
 protected:
  void SetUp() override {
    FreshFlashTest::SetUp();
    std::string out;
    {
      // The capture has to be in place before the boot, because the format messages are printed
      // during it; the text is taken after the console has settled and kept for the test that
      // checks the format.
      sim::ConsoleCapture cap;
      boot(false);
      sim::settle();
      out = cap.text();
    }
    format_text_ = out;
    base_ = flash_test::section_base("FFS");
  }
  // A direct view of the section's bytes in flash. Data still held by an open write handle does
  // not show here, which lets a test tell what is stored from what is pending.
  const uint8_t* fs() const { return flash_ptr(base_); }
  // Writes a whole file; the close's result.
  static int put(const char* path, const std::string& data, const char* mode = "wb") {
    // A failure is told apart by its code: -100 when the open is refused, -101 when the write
    // falls short, otherwise what the close returns. The data goes as one item of its full size,
    // so a result of 1 means that all of it was taken. Empty data skips the write and closes a
    // file without content.
    FFS_FILE* h = ffs_fopen(path, mode);
    if (!h) return -100;
    if (!data.empty() && ffs_fwrite(data.data(), data.size(), 1, h) != 1) return -101;
    return ffs_fclose(h);
  }
  static std::string get(const char* path) {
    FFS_FILE* h = ffs_fopen(path, "rb");
    // A marker in place of an empty string, so that a missing file and a file of zero bytes give
    // different results.
    if (!h) return "<none>";
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = ffs_fread2(buf, 1, sizeof buf, h)) > 0) out.append(buf, n);
    ffs_fclose(h);
    return out;
  }
  static int replace(const char* path, const std::string& data) {
    // Same result codes as put, but the open accepts a path that already exists, where a plain
    // "wb" open returns null.
    FFS_FILE* h = ffs_fopen_replace(path);
    if (!h) return -100;
    if (ffs_fwrite(data.data(), data.size(), 1, h) != 1) return -101;
    return ffs_fclose(h);
  }
  // Offset after the last entry (the list's end).
  uint32_t list_end() const {
    // Entries start after the 8-byte header. Each one takes 15 fixed bytes, then the name (length
    // at offset 10), then the data (24-bit length at offset 11). An erased 0xFFFF where the next
    // parent id would stand ends the list. The template gives 8 + 20 + 20 + 21 = 69. The walk has
    // no bound of its own, so it needs an intact list.
    uint32_t off = 8;
    while (_ffs_GetBit16Value(fs() + off) != 0xFFFF)
      off += 15 + fs()[off + 10] + _ffs_GetBit24Value(fs() + off + 11);
    return off;
  }
  std::string console(const std::function<void()>& fn) {
    sim::ConsoleCapture cap;
    fn();
    sim::settle();
    return cap.text();
  }
  // A flash address. The simulator's snapshot and restore calls take an offset into the part
  // instead, hence the subtraction of FLASH_START_ADDR wherever they are used.
  uint32_t base_ = 0;
  std::string format_text_;
};

TEST_F(Ffs, TheSizeProbeSeesTheWholePartBehindABootLoader) {
  std::vector<uint8_t> loader(64 * 1024);
  // The multiplier alone would repeat every 256 bytes; adding the page number makes all 256 pages
  // of the loader differ.
  for (size_t i = 0; i < loader.size(); ++i) loader[i] = (uint8_t)(i * 37 + (i >> 8));
  sim::flash_restore(loader, 0);
  // Wiping the header makes the restart format the section again, and the size line is printed
  // along with that.
  sim::flash_restore(std::vector<uint8_t>(16, 0xFF), base_ - FLASH_START_ADDR);  // no header
  std::string out;
  {
    sim::ConsoleCapture cap;
    restart(false);
    sim::settle();
    out = cap.text();
  }
  EXPECT_NE(out.find("Calculated Flash size: 16 MB\n"), std::string::npos) << out;
}

TEST_F(Ffs, AnErasedSectionIsFormattedWithTheTemplate) {
  EXPECT_NE(format_text_.find("\nFormating Flash Disk...\n"), std::string::npos) << format_text_;
  // the boot loader's block is erased here: the size is still the part's
  EXPECT_NE(format_text_.find("Calculated Flash size: 16 MB\n"), std::string::npos) << format_text_;
  EXPECT_NE(format_text_.find("FlashEraseBlock(b0960000,b097ffff);\n."), std::string::npos) << format_text_;
  EXPECT_NE(format_text_.find("Flash Disk Mounted"), std::string::npos);
  const uint8_t expect_head[8] = {'F', 'F', 'S', 0, 0x00, 0x00, 0x02, 0x00};  // size 0x20000, LE
  EXPECT_EQ(std::memcmp(fs(), expect_head, 8), 0);
  // The raw entry of etc: parent 0, mode 0x83FF (live and directory bits set), name length 3 at
  // offset 10, data length 2 at offset 11, attribute 0 at offset 14, the name, and as data the
  // directory's own id, 1.
  const uint8_t etc[20] = {0, 0, 0xFF, 0x83, 0xDA, 0x3A, 0x34, 0x12, 0, 0, 3, 2, 0, 0, 0, 'e', 't', 'c', 1, 0};
  EXPECT_EQ(std::memcmp(fs() + 8, etc, 20), 0);
  EXPECT_EQ(std::string((const char*)fs() + 48 + 15, 4), "ttyS");
  EXPECT_EQ(list_end(), 69u);
  EXPECT_EQ(ffs_iNumOfFlashMounts, 1);
  // a second mount finds the file system and does not format it again
  ffs_fopen("/etc/x", "w");
  fcb_InitFCB();
  std::string again = console([] { ffs_init(); });
  EXPECT_EQ(again.find("Formating"), std::string::npos);
}

TEST_F(Ffs, AFileIsAppendedAtCloseUnderItsDirectory) {
  FFS_FILE* h = ffs_fopen("/etc/gwconf", "wb");
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(ffs_fwrite("abc", 1, 3, h), 3u);
  EXPECT_EQ(list_end(), 69u) << "nothing reaches the flash before the close";
  std::string out = console([&] { EXPECT_EQ(ffs_fclose(h), 0); });
  EXPECT_NE(out.find("\n      rwxrwxrwx 0:0 a: -1 i:1 Jan  1, 1970 12:00:00am       3 gwconf"),
            std::string::npos)
      << out;
  const uint8_t* e = fs() + 69;
  // The parent field holds 1, the id that the entry of etc carries as its data; this link, not a
  // stored path, places the file in /etc.
  EXPECT_EQ(_ffs_GetBit16Value(e), 1);
  EXPECT_EQ(_ffs_GetBit16Value(e + 2), 0x81FF);
  EXPECT_EQ(e[10], 6);
  EXPECT_EQ(_ffs_GetBit24Value(e + 11), 3u);
  EXPECT_EQ(e[14], 0xFF);
  EXPECT_EQ(get("/etc/gwconf"), "abc");
  EXPECT_EQ(list_end(), 69u + 15 + 6 + 3);
}

TEST_F(Ffs, AnExistingFileIsNotOpenedForWritingUntilRemoved) {
  ASSERT_EQ(put("/etc/gwconf", "one"), 0);
  EXPECT_EQ(ffs_fopen("/etc/gwconf", "wb"), nullptr);
  EXPECT_EQ(ffs_remove("/etc/gwconf"), 0);
  // Removal turns 0x81FF into 0x01FF. Clearing a bit needs no erase on flash, so the entry can be
  // retired where it stands, and its lengths stay readable for the walk to step over it.
  EXPECT_EQ(_ffs_GetBit16Value(fs() + 69 + 2), 0x01FF) << "the dead entry keeps its place";
  ASSERT_EQ(put("/etc/gwconf", "two"), 0);
  EXPECT_EQ(get("/etc/gwconf"), "two");
  // The dead entry takes 15 + 6 + 3 = 24 bytes, so the second copy begins at 69 + 24 = 93.
  EXPECT_EQ(_ffs_GetBit16Value(fs() + 69 + 24), 1) << "appended after the dead one";
  EXPECT_EQ(ffs_remove("/etc/none"), -1);
  EXPECT_EQ(ffs_remove("/etc"), -1) << "a directory is not removed";
}

struct ModeCase {
  const char* path;
  const char* mode;
  bool opens;
  // An X with a number in the mode string gives 0xA1FF and the number's low byte as attribute, so
  // 300 is stored as 44. Without it the entry has 0x81FF and 0xFF. Rows that only read or fail to
  // open leave both fields at 0, unchecked.
  uint16_t file_mode;  // of the entry written, when it opens for writing
  uint8_t attribute;
};

class FfsModes : public Ffs, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(FfsModes, OpenAndTheEntryWritten) {
  const ModeCase& c = GetParam();
  ASSERT_EQ(put("/etc/exists", "e"), 0);
  FFS_FILE* h = ffs_fopen(c.path, c.mode);
  EXPECT_EQ(h != nullptr, c.opens) << c.path << " " << c.mode;
  if (!h) return;
  bool writing = std::strchr(c.mode, 'w') != nullptr;
  // Taken before the close, because the close appends the entry exactly here; afterwards list_end
  // would already point past it.
  uint32_t end = list_end();
  ASSERT_EQ(ffs_fclose(h), 0);
  if (writing) {
    EXPECT_EQ(_ffs_GetBit16Value(fs() + end + 2), c.file_mode);
    EXPECT_EQ(fs()[end + 14], c.attribute);
  }
}

const ModeCase kModes[] = {
    {"/etc/new", "wb", true, 0x81FF, 0xFF},
    {"/etc/new", "w", true, 0x81FF, 0xFF},
    {"/etc/new", "wX12", true, 0xA1FF, 12},
    {"/etc/new", "X300w", true, 0xA1FF, 300 & 0xFF},
    {"/etc/exists", "rb", true, 0, 0},
    {"/etc/exists", "r", true, 0, 0},
    {"/etc/exists", "a", false, 0, 0},
    {"/etc/new", "ab", false, 0, 0},
    {"/etc/exists", "b", false, 0, 0},
    {"/etc/exists", "rw", false, 0, 0},
    {"/etc/new", "rb", false, 0, 0},
    {"/", "rb", false, 0, 0},
    {"//etc/exists", "rb", false, 0, 0},
    {"/etc/exists/more", "wb", false, 0, 0},
    {"/nodir/new", "wb", false, 0, 0},
    {"etc/exists", "rb", true, 0, 0},  // relative to the empty current directory
};
INSTANTIATE_TEST_SUITE_P(Modes, FfsModes, ::testing::ValuesIn(kModes));

TEST_F(Ffs, PathsAreBoundedAndNamesExact) {
  std::string longname = "/etc/" + std::string(147, 'n');  // 152 characters
  EXPECT_EQ(ffs_fopen(longname.c_str(), "wb"), nullptr);
  std::string fits = "/etc/" + std::string(127, 'n');
  EXPECT_EQ(put(fits.c_str(), "x"), 0);
  std::string toolong = "/etc/" + std::string(128, 'n');
  EXPECT_EQ(ffs_fopen(toolong.c_str(), "wb"), nullptr) << "a name holds at most 127 bytes";
  ASSERT_EQ(put("/etc/gwconf", "x"), 0);
  EXPECT_EQ(get("/etc/gwcon"), "<none>");
  EXPECT_EQ(get("/etc/gwconf2"), "<none>");
  EXPECT_EQ(get("/etc/GWCONF"), "<none>");
  // The mount's own name may lead the path; it resolves to the same file as the path without it.
  EXPECT_EQ(get("/slot0/etc/gwconf"), "x");
}

TEST_F(Ffs, FiveHandlesAtMost) {
  std::vector<FFS_FILE*> open;
  for (int i = 0; i < FFS_HANDLES; ++i) {
    open.push_back(ffs_fopen(("/etc/f" + std::to_string(i)).c_str(), "wb"));
    ASSERT_NE(open.back(), nullptr);
  }
  EXPECT_EQ(ffs_fopen("/etc/f9", "wb"), nullptr);
  for (auto* h : open) EXPECT_EQ(ffs_fclose(h), 0);
  EXPECT_EQ(ffs_fclose(open[0]), -1) << "a closed handle";
  // Closing gave the handles back, so an open that was refused with all of them in use now
  // succeeds.
  EXPECT_NE(ffs_fopen("/etc/f9", "wb"), nullptr);
}

TEST_F(Ffs, ReadsCountWholeItems) {
  ASSERT_EQ(put("/etc/ten", "0123456789"), 0);
  FFS_FILE* h = ffs_fopen("/etc/ten", "rb");
  char buf[16] = {};
  EXPECT_EQ(ffs_feof(h), 0);
  // Ten bytes hold two whole items of four. The remaining two bytes are copied and consumed as
  // well but not counted, so the next read finds nothing left.
  EXPECT_EQ(ffs_fread(buf, 4, 3, h), 2u);
  EXPECT_EQ(std::string(buf, 10), "0123456789");
  EXPECT_EQ(ffs_fread(buf, 4, 3, h), 0u);
  EXPECT_TRUE(h->flags & FFS_FLAG_EOF);
  EXPECT_EQ(ffs_feof(h), 1);
  EXPECT_EQ(ffs_fread(buf, 0, 3, h), 0u);
  ffs_fclose(h);
  EXPECT_EQ(ffs_feof(h), 1) << "a handle that is not open";
}

struct SeekCase {
  // Picks the starting state: a write handle stands at 6 after "abcdef", a read handle at 2 after
  // two bytes. Offsets with whence 1 count from there.
  bool write;
  long offset;
  int whence;
  int result;
  std::string content;  // of the file afterwards, or what reads from there
};

class FfsSeek : public Ffs, public ::testing::WithParamInterface<SeekCase> {};

TEST_P(FfsSeek, ResultAndContent) {
  const SeekCase& c = GetParam();
  if (c.write) {
    FFS_FILE* h = ffs_fopen("/etc/s", "wb");
    ffs_fwrite("abcdef", 1, 6, h);
    // The two bytes written next show where the handle stands. A refused seek must leave it at 6,
    // giving "abcdefXY"; offset 2 from the end moves it to 8, and the skipped bytes read as 0xFF.
    EXPECT_EQ(ffs_fseek(h, c.offset, c.whence), c.result);
    ffs_fwrite("XY", 1, 2, h);
    ASSERT_EQ(ffs_fclose(h), 0);
    EXPECT_EQ(get("/etc/s"), c.content);
  } else {
    ASSERT_EQ(put("/etc/s", "abcdef"), 0);
    FFS_FILE* h = ffs_fopen("/etc/s", "rb");
    // Reading zero items into a null buffer must not move the handle; the expected contents count
    // on it standing at 2 after the next read.
    ffs_fread(nullptr, 1, 0, h);
    char buf[2];
    ffs_fread(buf, 1, 2, h);
    EXPECT_EQ(ffs_fseek(h, c.offset, c.whence), c.result);
    char rest[16];
    size_t n = ffs_fread2(rest, 1, sizeof rest, h);
    EXPECT_EQ(std::string(rest, n), c.content);
    ffs_fclose(h);
  }
}

const SeekCase kSeeks[] = {
    {false, 1, 0, 0, "bcdef"},
    {false, 1, 1, 0, "def"},
    {false, -2, 2, 0, "ef"},
    {false, 0, 2, 0, ""},
    {false, 1, 2, -1, "cdef"},   // beyond the end of a read handle
    {false, -3, 1, -1, "cdef"},  // before the start
    {false, -1, 0, -1, "cdef"},
    {false, 0, 7, -1, "cdef"},
    {true, 2, 0, 0, "abXYef"},
    {true, -1, 2, 0, "abcdeXY"},
    {true, 2, 2, 0, std::string("abcdef\xFF\xFFXY", 10)},  // a write handle grows, the gap erased
    {true, -7, 1, -1, "abcdefXY"},
};
INSTANTIATE_TEST_SUITE_P(Seek, FfsSeek, ::testing::ValuesIn(kSeeks));

TEST_F(Ffs, NoRoomAtCloseDropsTheFileAndLeavesTheFlash) {
  // The entry takes 15 + 3 + 130972 bytes and ends at 131059, leaving 13 of the section's 131072.
  // The next file would need 15 + 4 + 1 = 20.
  std::string big(0x20000 - 69 - 10 - 21, 'b');
  ASSERT_EQ(put("/etc/big", big), 0) << "a file that nearly fills the section";
  auto before = sim::flash_snapshot(base_ - FLASH_START_ADDR, 0x20000);
  std::string out = console([] { EXPECT_EQ(put("/etc/more", "m"), -1); });
  EXPECT_NE(out.find("\nInsufficient Flash Disk Space!\nCompression may be in order.\n"), std::string::npos);
  EXPECT_EQ(sim::flash_snapshot(base_ - FLASH_START_ADDR, 0x20000), before);
  EXPECT_EQ(get("/etc/more"), "<none>");
}

TEST_F(Ffs, TwoRecordSizedCopiesFitAndTheCompactionDropsTheDeadOne) {
  std::string rec(31284, 'r');
  ASSERT_EQ(put("/etc/gwconf", rec), 0);
  // A copy costs 15 + 6 + 31284 = 31305 bytes.
  EXPECT_EQ(list_end(), 69u + 31305);
  ASSERT_EQ(ffs_remove("/etc/gwconf"), 0);
  ASSERT_EQ(put("/etc/gwconf", rec), 0);
  EXPECT_EQ(list_end(), 69u + 2 * 31305);
  ASSERT_EQ(put("/etc/bad name", "s"), 0) << "a name with a space is written";
  EXPECT_EQ(get("/etc/bad name"), "s");
  EXPECT_EQ(defragffs(), 1);
  EXPECT_EQ(list_end(), 69u + 31305) << "the dead copy and the invalid name are gone";
  EXPECT_EQ(get("/etc/gwconf"), rec);
  EXPECT_EQ(get("/etc/bad name"), "<none>");
  // The count covers what the compaction dropped: the retired copy, and the entry with the space
  // in its name, whose 15 + 8 + 1 bytes were still live.
  EXPECT_EQ(FSUsageInfo.dead, 31305u + 15 + 8 + 1);
}

TEST_F(Ffs, ReplaceKeepsTheOldCopyLiveUntilTheNewOneIsIn) {
  ASSERT_EQ(put("/etc/gwconf", "old"), 0);
  FFS_FILE* h = ffs_fopen_replace("/etc/gwconf");
  ASSERT_NE(h, nullptr);
  ffs_fwrite("new", 1, 3, h);
  // Read through a second handle while the replacement is still open, so the old entry must still
  // be live at this point.
  EXPECT_EQ(get("/etc/gwconf"), "old");
  ASSERT_EQ(ffs_fclose(h), 0);
  EXPECT_EQ(get("/etc/gwconf"), "new");
  EXPECT_EQ(_ffs_GetBit16Value(fs() + 69 + 2) & FFS_MODE_LIVE, 0) << "the old copy retired";
  EXPECT_EQ(ffs_fopen_replace("/etc"), nullptr) << "a directory is not replaced";
}

TEST_F(Ffs, ReplaceCompactsOnlyWhenFull) {
  std::string rec(31284, 'a');
  // Four copies end at 69 + 4 * 31305 = 125289, which leaves 5783 bytes. The fifth copy therefore
  // forces the compaction. The changed first letter shows which copy is read back.
  for (int i = 0; i < 4; ++i) {
    rec[0] = (char)('a' + i);
    ASSERT_EQ(replace("/etc/gwconf", rec), 0) << i;
  }
  EXPECT_EQ(sim::flash_block_stats((base_ - FLASH_START_ADDR) / 0x20000).erases, 1u) << "only the format";
  rec[0] = 'z';
  ASSERT_EQ(replace("/etc/gwconf", rec), 0);
  EXPECT_EQ(sim::flash_block_stats((base_ - FLASH_START_ADDR) / 0x20000).erases, 2u);
  EXPECT_EQ(get("/etc/gwconf"), rec);
  EXPECT_EQ(list_end(), 69u + 2 * 31305) << "the kept copy, then the new one";
}

TEST_F(Ffs, ADiscardedWriteLeavesNothing) {
  FFS_FILE* h = ffs_fopen("/etc/x", "wb");
  ffs_fwrite("abc", 1, 3, h);
  // Setting the handle's error mark by hand makes the close drop the pending data and return -1.
  h->error = 1;
  EXPECT_EQ(ffs_fclose(h), -1);
  EXPECT_EQ(list_end(), 69u);
}

TEST_F(Ffs, AFailingFlashWriteAtCloseIsReported) {
  // With the block locked the close cannot program its entry. The failed attempt must leave the
  // list usable, since the same file is stored right after the unlock.
  FWBLock(base_, 1);
  EXPECT_EQ(put("/etc/x", "abc"), -1);
  FWBUnLock(base_);
  EXPECT_EQ(get("/etc/x"), "<none>");
  EXPECT_EQ(put("/etc/x", "abc"), 0);
  EXPECT_EQ(get("/etc/x"), "abc");
}

TEST_F(Ffs, AnEntryLeftHalfWrittenIsSealed) {
  ASSERT_EQ(put("/etc/keep", "kept"), 0);
  for (uint32_t seed = 1; seed <= 10; ++seed) {
    auto image = sim::flash_snapshot();
    sim::flash_cut_power_at(1, seed);
    EXPECT_THROW(put("/etc/torn", std::string(100, 't')), sim::PowerLoss);
    restart(false);
    EXPECT_EQ(get("/etc/torn"), "<none>") << seed;
    EXPECT_EQ(put("/etc/after", "ok"), 0) << seed;
    EXPECT_EQ(get("/etc/after"), "ok") << seed;
    EXPECT_EQ(get("/etc/keep"), "kept") << seed;
    // The next seed must meet the same flash again; the restart brings the file system's state in
    // memory back in line with the restored bytes.
    sim::flash_restore(image);
    restart(false);
  }
}

TEST_F(Ffs, MountRefusals) {
  EXPECT_EQ(ffs_AddFileSystem(0, base_), 5) << "the slot is mounted";
  EXPECT_EQ(ffs_AddNewSlotMount(1), 4) << "outside the flash";
  EXPECT_EQ(ffs_AddFileSystem(2, 0xB0100000), 4) << "no header and not the FFS section";
  EXPECT_EQ(ffs_RemoveSlotMount(7), 1);
  // Slot 0 has to be free before the last check below, otherwise that mount would be refused with
  // 5 for the occupied slot and never reach the header.
  EXPECT_EQ(ffs_RemoveSlotMount(0), 0);
  EXPECT_EQ(get("/etc/anything"), "<none>");
  // a version byte of 1-127 is refused
  auto img = sim::flash_snapshot(base_ - FLASH_START_ADDR, 8);
  img[3] = 5;
  sim::flash_restore(img, base_ - FLASH_START_ADDR);
  EXPECT_EQ(ffs_AddFileSystem(0, base_), 4);
}

TEST_F(Ffs, ListingAndCurrentDirectory) {
  std::string out = console([] { ffs_ls(0); });
  EXPECT_NE(out.find("\n     drwxrwxrwx 0:0 a:  0 i:0 Jul 27, 1999  2:17:40am       2 etc"), std::string::npos)
      << out;
  // The steps build on each other, starting from the empty root. Going up from the root stays
  // there, and a name with a leading dot or an empty one leaves the directory as it was.
  struct { const char* arg; const char* cwd_after; } steps[] = {
      {"etc", "/etc"}, {"..", ""}, {"..", ""}, {"/etc", "/etc"}, {".hidden", "/etc"}, {"", "/etc"}};
  for (auto& s : steps) {
    ffs_cwd(s.arg);
    EXPECT_STREQ(cwd, s.cwd_after) << s.arg;
  }
  EXPECT_EQ(ffs_cwd(nullptr), -1);
  ASSERT_EQ(put("/etc/rel", "r"), 0);
  EXPECT_EQ(get("rel"), "r");
  std::string fmt = console([] { ffs_format(); });
  EXPECT_EQ(fmt, "Can't do it. You'd have to go to bootloader to format FFS.\n");
}

TEST_F(Ffs, GarbageInTheSectionNeverCrashes) {
  ASSERT_EQ(put("/etc/gwconf", std::string(500, 'g')), 0);
  auto clean = sim::flash_snapshot(base_ - FLASH_START_ADDR, 0x20000);
  std::mt19937 rng(7);
  for (int round = 0; round < 40; ++round) {
    auto bytes = clean;
    // The damage begins after the 8-byte header, which stays intact, and reaches past the file's
    // end at 590 into erased space. Its density changes by round, from about one byte in two to
    // one in six.
    for (uint32_t i = 8; i < 1200; ++i)
      if (rng() % (round % 5 + 2) == 0) bytes[i] = (uint8_t)rng();
    sim::flash_restore(bytes, base_ - FLASH_START_ADDR);
    restart(false);
    get("/etc/gwconf");
    ffs_ls(1);
    // The store may fail on a damaged list, but when it reports success the new content has to be
    // readable.
    int r = replace("/etc/gwconf", "fresh");
    if (r == 0) {
      EXPECT_EQ(get("/etc/gwconf"), "fresh");
    }
    defragffs();
  }
}

// The section read by the format's rules alone: every entry before the end
// mark has a name of 1-127 bytes, a directory carries its id, and the
// section is erased after the end mark. Empty when it reads so.
std::string format_problem(const uint8_t* p, uint32_t size) {
  uint32_t off = 8;
  while (off + 15 <= size && _ffs_GetBit16Value(p + off) != 0xFFFF) {
    uint16_t mode = _ffs_GetBit16Value(p + off + 2);
    uint32_t n = p[off + 10], d = _ffs_GetBit24Value(p + off + 11);
    std::string at = " at offset " + std::to_string(off);
    if (n < 1 || n > 127) return "a name length of " + std::to_string(n) + at;
    // The id is a 16-bit value kept as the directory's data, so fewer than two bytes cannot hold
    // it.
    if ((mode & FFS_MODE_DIR) && d < 2) return "a directory without its id" + at;
    // Checked before the offset moves on, so that a wild length is reported instead of being
    // followed out of the section.
    if (off + 15 + n + d > size) return "an entry that leaves the section" + at;
    off += 15 + n + d;
  }
  // Starts two bytes on, since the end mark itself fills the first two.
  for (uint32_t i = off + 2; i < size; ++i)
    if (p[i] != 0xFF) return "written bytes after the end mark, at offset " + std::to_string(i);
  return "";
}

TEST_F(Ffs, TheStartSealsATornEntryWithFieldsInRange) {
  ASSERT_EQ(put("/etc/keep", "kept"), 0);
  const uint32_t size = flash_test::section_size("FFS");
  auto image = sim::flash_snapshot();
  int torn = 0;
  for (uint64_t op = 1; op <= 3; ++op) {
    for (uint32_t seed = 1; seed <= 12; ++seed) {
      sim::flash_restore(image);
      restart(false);
      sim::flash_cut_power_at(op, seed);
      try {
        put("/etc/torn", std::string(100, 't'));
      } catch (const sim::PowerLoss&) {
        ++torn;
      }
      // The write may finish before the chosen operation is reached; a cut still pending would
      // then strike during the restart.
      sim::flash_clear_faults();
      restart(false);
      std::string where = "cut at operation " + std::to_string(op) + ", seed " + std::to_string(seed);
      EXPECT_EQ(format_problem(fs(), size), "") << where;
      EXPECT_EQ(get("/etc/keep"), "kept") << where;
      EXPECT_EQ(put("/etc/after", "ok"), 0) << where;
      EXPECT_EQ(format_problem(fs(), size), "") << where << ", after the next append";
    }
  }
  // There are 36 runs, 12 for each operation. More than 24 cuts means that each of the three
  // operations was interrupted at least once.
  EXPECT_GT(torn, 24);
}

// Damage to the entry list with the header intact, as a table: the start
// builds the list again around the files it still holds, says so, and the
// next store works.
struct ListDamage {
  const char* name;
  // The 8 header bytes are added when the damage is applied. Offset 3, for example, is the high
  // byte of the mode, where 0x83 becomes 0x03 and loses the live bit.
  uint32_t offset;   // from the first entry (etc)
  uint8_t value;
  // False for the zeroed name length: the walk then steps 17 bytes instead of 20 and lands inside
  // the entry, so the entries behind it are no longer found.
  bool file_kept;    // /etc/gwconf is still found
};
const ListDamage kListDamage[] = {
    {"the name of etc", 15, 'x', true},
    {"the live bit of etc", 3, 0x03, true},
    {"the name length of the first entry", 10, 0, false},
    {"the parent of the first entry", 0, 0x07, true},
};

TEST_F(Ffs, AnEntryListWithoutItsDirectoriesIsRebuiltAtTheStart) {
  ASSERT_EQ(put("/etc/gwconf", "record"), 0);
  const uint32_t off = base_ - FLASH_START_ADDR;
  auto clean = sim::flash_snapshot(off, 0x20000);
  for (const ListDamage& d : kListDamage) {
    SCOPED_TRACE(d.name);
    auto bytes = clean;
    bytes[8 + d.offset] = d.value;
    sim::flash_restore(bytes, off);
    std::string out = console([this] { restart(false); });
    EXPECT_NE(out.find("the file system is rebuilt"), std::string::npos) << out;
    EXPECT_EQ(get("/etc/gwconf"), d.file_kept ? "record" : "<none>");
    EXPECT_EQ(replace("/etc/gwconf", "stored again"), 0);
    EXPECT_EQ(get("/etc/gwconf"), "stored again");
    // A second start must find nothing to repair, which shows that the rebuilt list is in the
    // flash and not just in memory.
    out = console([this] { restart(false); });
    EXPECT_EQ(out.find("rebuilt"), std::string::npos) << out;
    EXPECT_EQ(get("/etc/gwconf"), "stored again");
    EXPECT_EQ(get("/bin/none"), "<none>");
  }
}

}  // namespace
