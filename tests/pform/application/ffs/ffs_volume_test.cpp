// The /configs volume on the translation layer: the start-up on an erased
// flash (two formats, 17,680 sectors, "/configs/test/"), files that survive
// a restart, a rewrite with identical contents that writes no flash, the
// block device's failed sectors, the format request, the refusal of a flash
// with 256 KB blocks, and an exported image that dosfstools finds sound and
// mtools reads.
#include <gtest/gtest.h>

#include <string>

#include "ffs_volume_fixture.h"
#include "bsp/flash/fwb.h"
#include "pform/application/ffs/doreclaim_task.h"
#include "pform/application/ffs/ftl_flash.h"
#include "sim/flash.h"

namespace {

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(FlashVolumeTest, AnErasedFlashIsFormattedTwiceAndOffers17680Sectors) {
  std::string out = mount();
  EXPECT_EQ(count(out, "\nDone\n"), 2u) << out;   // the layer's format, twice
  EXPECT_EQ(count(out, "[ffsLowFormat] Volume Format Error!\n"), 1u) << out;
  EXPECT_NE(out.find("\nflash file system mount error, so will be formatted\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Max Root Entries : 512\n"), std::string::npos) << out;
  EXPECT_EQ(ffsBlkDev.bd_nBlocks, 17680u);
  EXPECT_EQ(retFlashTotalSector(), 17680);
  vx::FileStat st;
  ASSERT_EQ(vx::stat("/configs/test", &st), 0);
  EXPECT_TRUE(vx::stat_is_dir(st));
  DOS_VOL_CONFIG cfg;
  ASSERT_EQ(dosFsVolConfigGet("/configs", &cfg), OK);
  EXPECT_EQ(cfg.maxRootEnts, 512);
  EXPECT_EQ(cfg.secPerClust, 2);
  EXPECT_EQ(cfg.nFats, 2);
  EXPECT_EQ(cfg.secPerTrack, 17680);
  EXPECT_EQ(cfg.mediaByte, 0xF8);
  uint64_t total = 0, free = 0;
  ASSERT_EQ(vx::fs_space("/configs", &total, &free), 0);
  EXPECT_EQ(total, uint64_t(cfg.nClust) * 1024);
  // a restart mounts what is there
  out = restart_and_mount();
  EXPECT_EQ(out.find("Done"), std::string::npos) << out;
  EXPECT_EQ(out.find("formatted"), std::string::npos) << out;
  ASSERT_EQ(vx::stat("/configs/test", &st), 0);
}

TEST_F(FlashVolumeTest, FilesSurviveARestartAndTheImageIsSoundFat) {
  mount();
  ASSERT_EQ(vx::mkdir("/configs/logs"), 0);
  ASSERT_EQ(put("/configs/qstr.bin", text(40000, 1)), 0);
  ASSERT_EQ(put("/configs/internal.ini", "[sys]\nlang=1\n"), 0);
  ASSERT_EQ(put("/configs/logs/log_err_msg.txt", text(900, 2)), 0);
  for (int i = 0; i < 40; ++i)
    ASSERT_EQ(put("/configs/store-number-" + std::to_string(i) + ".dat", text(100 + size_t(i), i)), 0) << i;
  restart_and_mount();
  EXPECT_EQ(get("/configs/QSTR.BIN"), text(40000, 1));
  EXPECT_EQ(get("/configs/internal.ini"), "[sys]\nlang=1\n");
  EXPECT_EQ(get("/configs/logs/log_err_msg.txt"), text(900, 2));
  EXPECT_EQ(get("/configs/store-number-39.dat"), text(139, 39));
  std::string img = export_image();
  std::string report;
  EXPECT_EQ(fat_tools::fsck(img, &report), 0) << report;
  std::string data;
  ASSERT_TRUE(fat_tools::mcopy_out(img, "/qstr.bin", &data)) << data;
  EXPECT_EQ(data, text(40000, 1));
  ASSERT_TRUE(fat_tools::mcopy_out(img, "/logs/log_err_msg.txt", &data)) << data;
  EXPECT_EQ(data, text(900, 2));
}

TEST_F(FlashVolumeTest, RewritingIdenticalContentsWritesNoFlash) {
  mount();
  ASSERT_EQ(put("/configs/user.ini", text(3000, 3)), 0);
  uint64_t ops = sim::flash_operation_count();
  ASSERT_EQ(put("/configs/user.ini", text(3000, 3), false), 0);
  EXPECT_EQ(sim::flash_operation_count(), ops);
  ASSERT_EQ(put("/configs/user.ini", text(3000, 4), false), 0);
  EXPECT_GT(sim::flash_operation_count(), ops);
  EXPECT_EQ(get("/configs/user.ini"), text(3000, 4));
}

TEST_F(FlashVolumeTest, AFailedSectorIsReportedToTheFileSystem) {
  mount();
  std::vector<char> a(512, 'a'), b(512, 'b');
  ASSERT_EQ(ffsBlkWrt(&ffsBlkDev, 9000, 1, a.data()), OK);
  // locked blocks refuse every program
  ASSERT_EQ(FWBLock(flashbank[0].base, flashbank[0].size), 1);
  {
    sim::ConsoleCapture cap;
    EXPECT_EQ(ffsBlkWrt(&ffsBlkDev, 9000, 1, b.data()), ERROR);
  }
  for (uint32_t a = flashbank[0].base; a < flashbank[0].base + flashbank[0].size; a += 0x20000)
    ASSERT_EQ(FWBUnLock(a), 1);
  std::vector<char> back(512);
  ASSERT_EQ(ffsBlkRd(&ffsBlkDev, 9000, 1, back.data()), OK);
  EXPECT_EQ(back, a);   // the write that did not happen left the old sector
  EXPECT_EQ(ffsBlkRd(&ffsBlkDev, 17680, 1, back.data()), ERROR);
  EXPECT_EQ(ffsBlkWrt(&ffsBlkDev, 17679, 2, b.data()), ERROR);
  // the busy flag is raised by every transfer
  clear_busy_by_user_flag();
  ffsBlkRd(&ffsBlkDev, 1, 1, back.data());
  EXPECT_EQ(get_busy_by_user_flag(), 1);
}

TEST_F(FlashVolumeTest, TheFormatRequestFormatsTheLayerAndOtherRequestsDoNothing) {
  mount();
  ASSERT_EQ(put("/configs/a.txt", "gone after the format"), 0);
  {
    sim::ConsoleCapture cap;
    EXPECT_EQ(ffsIoctl(&ffsBlkDev, 7, 0), OK);
    EXPECT_EQ(cap.text(), "ffsIoctl : 7 function called but not processed\n");
  }
  EXPECT_EQ(get("/configs/a.txt"), "gone after the format");
  int fd = vx::open("/configs", vx::VX_O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  {
    sim::ConsoleCapture cap;
    EXPECT_EQ(vx::fs_ioctl(fd, vx::FIODISKFORMAT, 0), 0);
  }
  vx::fs_close(fd);
  EXPECT_EQ(get("/configs/a.txt"), "<none>");
  ASSERT_EQ(put("/configs/b.txt", "after"), 0);
  restart_and_mount();
  EXPECT_EQ(get("/configs/b.txt"), "after");
}

class FlashVolume256K : public FlashVolumeTest {
  uint32_t block_size() const override { return sim::kFlashBlock256K; }
};

TEST_F(FlashVolume256K, AFlashWith256KBlocksIsRefusedAndTheOtherSectionsKept) {
  uint32_t off = flash_test::section_base("FFS") - FLASH_START_ADDR;
  uint32_t len = flash_test::section_base("ENV") + flash_test::section_size("ENV") - flash_test::section_base("FFS");
  auto before = sim::flash_snapshot(off, len);
  int r = 0;
  std::string out = mount(&r);
  EXPECT_EQ(r, -1);
  EXPECT_NE(out.find("the flash translation layer needs 128 KB erase blocks, this flash has 256 KB blocks"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("ftl_open error during creating file system\n"), std::string::npos) << out;
  EXPECT_EQ(sim::flash_snapshot(off, len), before);
}

// Damage to the volume's sectors, as a table: the start repairs what
// `fsck.fat -a` would and says so in one console line (or formats a volume
// it cannot make sound), every file outside the damage reads back, the next
// store works and `fsck.fat -n` passes on the exported volume.
struct VolumeDamage {
  const char* name;
  const char* said;       // in the start's console text
  bool files_kept;        // the twenty files still read back
};
const VolumeDamage kVolumeDamage[] = {
    {"the first FAT's first sector is garbage", "the mount check repaired", true},
    {"the reserved FAT entries are wrong in both FATs", "the mount check repaired", true},
    {"a root sector holds garbage 8.3 names", "renamed FSCK", true},
    {"no FAT carries the media byte", "will be formatted", false},
};

TEST_F(FlashVolumeTest, ADamagedVolumeIsRepairedAndSaysWhat) {
  mount();
  for (int i = 0; i < 20; ++i)
    ASSERT_EQ(put("/configs/file" + std::to_string(i) + ".dat", text(1500 + 100 * i, i)), 0);
  std::vector<uint8_t> boot(512);
  ASSERT_EQ(ftl_read(0, boot.data()), 0);
  const uint32_t reserved = boot[14] | (boot[15] << 8), spf = boot[22] | (boot[23] << 8);
  const uint32_t root = reserved + 2 * spf;
  auto sector = [](uint32_t s) {
    std::vector<uint8_t> d(512);
    EXPECT_EQ(ftl_read(int(s), d.data()), 0);
    return d;
  };
  auto write = [](uint32_t s, const std::vector<uint8_t>& d) { EXPECT_EQ(ftl_write(int(s), d.data()), 0); };
  const std::vector<uint8_t> fat1 = sector(reserved), fat2 = sector(reserved + spf), root0 = sector(root);
  auto clean = sim::flash_snapshot(flashbank[0].base - FLASH_START_ADDR, flashbank[0].size);
  for (const VolumeDamage& d : kVolumeDamage) {
    SCOPED_TRACE(d.name);
    sim::flash_restore(clean, flashbank[0].base - FLASH_START_ADDR);
    restart_and_mount();
    std::string name = d.name;
    if (name == "the first FAT's first sector is garbage") {
      std::vector<uint8_t> g(512);
      for (size_t i = 0; i < g.size(); ++i) g[i] = uint8_t(i * 37 + 11);
      write(reserved, g);
    } else if (name == "the reserved FAT entries are wrong in both FATs") {
      auto a = fat1, b = fat2;
      a[2] = b[2] = 0x12;
      a[3] = b[3] = 0x00;
      write(reserved, a);
      write(reserved + spf, b);
    } else if (name == "a root sector holds garbage 8.3 names") {
      auto r = root0;
      // the 8.3 entries of two files get characters no 8.3 name holds
      int marked = 0;
      for (int k = 0; k < 16 && marked < 2; ++k)
        if (r[k * 32 + 11] == 0x20) r[k * 32 + 2] = marked++ ? 'a' : '*';
      ASSERT_EQ(marked, 2);
      write(root, r);
    } else {
      auto a = fat1, b = fat2;
      a[0] = b[0] = 0x00;
      write(reserved, a);
      write(reserved + spf, b);
    }
    std::string said = restart_and_mount();
    EXPECT_NE(said.find(d.said), std::string::npos) << said;
    if (d.files_kept) {
      int found = 0;
      vx::DIR* dir = vx::opendir("/configs");
      ASSERT_NE(dir, nullptr);
      std::vector<std::string> names;
      while (vx::dirent* e = vx::readdir(dir)) names.push_back(e->d_name);
      vx::closedir(dir);
      for (int i = 0; i < 20; ++i) {
        std::string want = text(1500 + 100 * i, i);
        for (auto& n : names)
          if (get("/configs/" + n) == want) {
            ++found;
            break;
          }
      }
      EXPECT_EQ(found, 20);
    }
    EXPECT_EQ(put("/configs/after.dat", "stored after the repair"), 0);
    EXPECT_EQ(get("/configs/after.dat"), "stored after the repair");
    std::string report;
    EXPECT_EQ(fat_tools::fsck(export_image(), &report), 0) << report;
    // the next start finds nothing to repair
    said = restart_and_mount();
    EXPECT_EQ(said.find("repaired"), std::string::npos) << said;
  }
}

}  // namespace

// The layer's clean-up pass unmaps the sectors of clusters the volume freed
// and wrote back as free, and nothing else: not a sector written since, not a
// file's data; with the clean-up word at 0 (the delivered setting) it never
// runs.
TEST_F(FlashVolumeTest, TheCleanUpUnmapsOnlyWhatTheVolumeFreedAndNothingWrittenSince) {
  mount();
  ASSERT_EQ(put("/configs/keep.dat", text(20000, 1)), 0);
  ASSERT_EQ(put("/configs/gone.dat", text(64 * 1024, 2)), 0);
  int mapped = ftl_status.data;
  ASSERT_EQ(vx::unlink("/configs/gone.dat"), 0);
  ASSERT_EQ(put("/configs/new.dat", text(9000, 3)), 0);
  EXPECT_EQ(ftl_status.data, mapped + 18) << "nothing unmapped while the clean-up word is 0";
  EXPECT_EQ(cleanUpSectors(), 128) << "the sectors of the freed 64 KB";
  EXPECT_EQ(ftl_status.data, mapped + 18 - 128);
  EXPECT_EQ(cleanUpSectors(), 0) << "each sector once";
  EXPECT_EQ(get("/configs/keep.dat"), text(20000, 1));
  EXPECT_EQ(get("/configs/new.dat"), text(9000, 3));
  // a sector written after the volume let it go holds data again
  std::vector<char> a(512, 'a');
  ASSERT_EQ(ftl_write(17000, a.data()), FTL_OK);
  ASSERT_EQ(ftl_write(17001, a.data()), FTL_OK);
  ASSERT_EQ(ftl_discard(17000, 4), FTL_OK);
  ASSERT_EQ(ftl_write(17001, a.data()), FTL_OK);
  EXPECT_EQ(cleanUpSectors(), 1) << "17000 only: 17001 was written since, 17002 and 17003 hold nothing";
  std::vector<char> back(512);
  ASSERT_EQ(ftl_read(17001, back.data()), FTL_OK);
  EXPECT_EQ(back, a);
  EXPECT_EQ(ftl_discard(maxblock - 1, 2), FTL_OUT_OF_RANGE);
  // on at every write: whole rewrites leave no stale data behind but the
  // last one's (its freed sectors wait for the next write); without the
  // pass every rewrite leaves its old sectors mapped
  ftlClean = 0x0000FFFFu;
  ASSERT_EQ(put("/configs/whole.dat", text(8000, 0)), 0);
  int before = ftl_status.data;
  for (int i = 1; i < 40; ++i) ASSERT_EQ(put("/configs/whole.dat", text(8000 + size_t(i) * 100, i)), 0) << i;
  EXPECT_LE(ftl_status.data, before + 8 + 24) << "the layer holds stale data of rewritten files";
  restart_and_mount();
  EXPECT_EQ(get("/configs/keep.dat"), text(20000, 1));
  EXPECT_EQ(get("/configs/new.dat"), text(9000, 3));
  EXPECT_EQ(get("/configs/whole.dat"), text(8000 + 39 * 100, 39));
  std::string img = export_image(), report;
  EXPECT_EQ(fat_tools::fsck(img, &report), 0) << report;
}
