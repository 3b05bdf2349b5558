// The FAT16 volume over a device in memory: what it writes is a volume that
// dosfstools finds sound and mtools reads (long names, 8.3 aliases, folders,
// 512 root entries), look-up without regard to case, rename and delete,
// the check's repairs, and the order of its writes: a truncating rewrite
// cut at any sector write reads back old or new after the repair.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "sim/fat.h"
#include "support/fat_tools.h"

namespace {

using sim::VolPath;

// Each test gets its own formatted and mounted volume in memory. put() and get() go through the
// mounted volume, while fsck() hands the raw image to the outside tool, so both views of the same
// bytes are tested. The volume works on a raw pointer to dev_, so vol_ must go first: TearDown
// resets it, and its place after dev_ in the class gives the same order.
class FatVolumeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/fat-test-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    dev_ = std::make_unique<sim::MemorySectorDevice>(sim::kVolumeSectors);
    // Formatting must come before mount(), which finds no volume on a blank device.
    ASSERT_EQ(sim::fat_format(dev_.get(), sim::FatParams{}), 0);
    mount();
  }
  void TearDown() override {
    vol_.reset();
    ::unlink((dir_ + "/img").c_str());
    ::rmdir(dir_.c_str());
  }
  // ASSERT_NE leaves only this helper when it fails; the calling test runs on with a null vol_.
  void mount() {
    int err = 0;
    vol_ = sim::fat_mount(dev_.get(), 120, &err);
    ASSERT_NE(vol_, nullptr) << err;
  }
  // Returns 0, the negative error of open or close, or -1000 for a short write, a value kept apart
  // from the errno codes. With truncate false, bytes of an older, longer file stay behind the new
  // data.
  int put(const VolPath& p, const std::string& data, bool truncate = true) {
    std::unique_ptr<sim::VolumeFile> f;
    int r = vol_->open(p, true, truncate, &f);
    if (r < 0) return r;
    long w = f->write_at(0, data.data(), data.size());
    if (w != long(data.size())) return -1000;
    return f->close();
  }
  std::string get(const VolPath& p) {
    std::unique_ptr<sim::VolumeFile> f;
    if (vol_->open(p, false, false, &f) < 0) return "<none>";
    std::string out(size_t(f->size()), '\0');
    long n = f->read_at(0, out.data(), out.size());
    out.resize(n < 0 ? 0 : size_t(n));
    f->close();
    return out;
  }
  // fsck.fat -n on the image as it stands; its report.
  std::string fsck(int* status) {
    // The image file stays in dir_ until TearDown, so a test can run mtools on it after calling
    // fsck().
    EXPECT_TRUE(fat_tools::write_file(dir_ + "/img", dev_->image()));
    std::string out;
    *status = fat_tools::fsck(dir_ + "/img", &out);
    return out;
  }
  std::string dir_;
  std::unique_ptr<sim::MemorySectorDevice> dev_;
  std::unique_ptr<sim::Volume> vol_;
};

// The letters repeat every 26 bytes, since 7 shares no factor with 26. A sector (512 bytes) is no
// multiple of that, so neighbouring sectors differ and a mixed-up chain shows. An odd seed shifts
// the text by 13 letters and an even one by none: seed 1 starts at 'n', seed 2 at 'a'.
std::string text(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char('a' + (i * 7 + size_t(seed) * 13) % 26);
  return s;
}

TEST_F(FatVolumeTest, AFreshVolumeIsSoundFat16WithItsParameters) {
  int st = 0;
  std::string out = fsck(&st);
  EXPECT_EQ(st, 0) << out;
  const auto& b = dev_->image();
  EXPECT_EQ(b[13], 2);                    // sectors per cluster
  EXPECT_EQ(b[14] | (b[15] << 8), 1);     // reserved
  EXPECT_EQ(b[16], 2);                    // FATs
  EXPECT_EQ(b[17] | (b[18] << 8), 512);   // root entries
  // Less 1 reserved sector, two FATs of 35 and 32 sectors of root (512 entries of 32 bytes), 17577
  // sectors remain: 8788 clusters of two. That is above the 4085 clusters FAT16 needs; with fewer,
  // tools would take the volume for FAT12.
  EXPECT_EQ(b[19] | (b[20] << 8), 17680);
  EXPECT_EQ(b[21], 0xF8);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[54]), 8), "FAT16   ");
  EXPECT_EQ(vol_->free_bytes(), vol_->total_bytes());
}

TEST_F(FatVolumeTest, FilesAndFoldersAreReadByMtoolsAndFoundWithoutRegardToCase) {
  ASSERT_EQ(vol_->mkdir({"logs"}), 0);
  ASSERT_EQ(vol_->mkdir({"logs", "Old Files"}), 0);
  ASSERT_EQ(put({"qstr.bin"}, text(5000, 1)), 0);
  ASSERT_EQ(put({"internal.ini"}, "[a]\nb=1\n"), 0);
  // Its extension cut to three letters would give INTERNAL.INI again, which the file before
  // already has, so the alias must become INTERN~1.INI.
  ASSERT_EQ(put({"internal.ini_b"}, "[a]\nb=2\n"), 0);
  ASSERT_EQ(put({"kv-pbook-kor-grp.dat"}, text(3000, 2)), 0);
  ASSERT_EQ(put({"logs", "log_err_msg.txt"}, text(100, 3)), 0);
  // 70000 bytes take 69 clusters of 1 KB and a size that does not fit in 16 bits.
  ASSERT_EQ(put({"logs", "Old Files", "A very long name of a file.txt"}, text(70000, 4)), 0);
  ASSERT_EQ(put({"README"}, "plain 8.3"), 0);
  EXPECT_EQ(get({"QSTR.BIN"}), text(5000, 1));
  EXPECT_EQ(get({"LOGS", "LOG_ERR_MSG.TXT"}), text(100, 3));
  EXPECT_EQ(get({"Internal.INI_B"}), "[a]\nb=2\n");
  EXPECT_EQ(get({"readme"}), "plain 8.3");
  EXPECT_EQ(vol_->mkdir({"LOGS"}), -EEXIST);
  std::vector<sim::VolDirEntry> list;
  ASSERT_EQ(vol_->list({}, &list), 0);
  // Only the root's own entries count: logs, qstr.bin, the two ini files, the dat file and README.
  // What lies in logs is not listed.
  EXPECT_EQ(list.size(), 6u);
  int st = 0;
  std::string out = fsck(&st);
  ASSERT_EQ(st, 0) << out;
  std::string img = dir_ + "/img";
  std::string data;
  ASSERT_TRUE(fat_tools::mcopy_out(img, "/qstr.bin", &data)) << data;
  EXPECT_EQ(data, text(5000, 1));
  ASSERT_TRUE(fat_tools::mcopy_out(img, "/internal.ini_b", &data)) << data;
  EXPECT_EQ(data, "[a]\nb=2\n");
  ASSERT_TRUE(fat_tools::mcopy_out(img, "/logs/Old Files/A very long name of a file.txt", &data)) << data;
  EXPECT_EQ(data, text(70000, 4));
  std::string listing = fat_tools::mdir(img);
  EXPECT_NE(listing.find("kv-pbook-kor-grp.dat"), std::string::npos) << listing;
  EXPECT_NE(listing.find("INTERNAL INI"), std::string::npos) << listing;   // 8.3 aliases stay unique
  EXPECT_NE(listing.find("INTERN~1 INI"), std::string::npos) << listing;
}

TEST_F(FatVolumeTest, TheRootHoldsFiveHundredTwelveEntries) {
  // names of 20 characters take two long-name slots and the 8.3 entry
  int made = 0;
  // 200 is more than can fit, so the loop should end on the full root. The one-cluster files use
  // few of the 8788 clusters, so -ENOSPC comes from the directory and not from the data area.
  for (int i = 0; i < 200; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "store-file-%09d", i);
    int r = put({name}, "x");
    if (r < 0) {
      EXPECT_EQ(r, -ENOSPC);
      break;
    }
    ++made;
  }
  // 170 files fill 510 entries; the two left over cannot hold another set of three.
  EXPECT_EQ(made, 512 / 3);
  int st = 0;
  std::string out = fsck(&st);
  EXPECT_EQ(st, 0) << out;
}

TEST_F(FatVolumeTest, RenameDeleteAndFolderRules) {
  ASSERT_EQ(vol_->mkdir({"d"}), 0);
  ASSERT_EQ(put({"d", "a.txt"}, "A"), 0);
  ASSERT_EQ(put({"b.txt"}, "B"), 0);
  EXPECT_EQ(vol_->rename({"b.txt"}, {"d", "a.txt"}), -EEXIST);
  // A look-up without regard to case finds the file itself under the new name, which must not
  // count as -EEXIST.
  EXPECT_EQ(vol_->rename({"b.txt"}, {"B.TXT"}), 0);   // another case of its own name
  EXPECT_EQ(vol_->rename({"b.txt"}, {"a much longer name.txt"}), 0);
  EXPECT_EQ(get({"A MUCH LONGER NAME.TXT"}), "B");
  EXPECT_EQ(vol_->rename({"a much longer name.txt"}, {"d", "c"}), 0);
  EXPECT_EQ(get({"d", "c"}), "B");
  EXPECT_EQ(vol_->rmdir({"d"}), -ENOTEMPTY);
  // A folder moved into itself would no longer be reachable from the root.
  EXPECT_EQ(vol_->rename({"d"}, {"d", "e"}), -EINVAL);
  EXPECT_EQ(vol_->unlink({"d"}), -EISDIR);
  EXPECT_EQ(vol_->unlink({"d", "a.txt"}), 0);
  EXPECT_EQ(vol_->unlink({"d", "c"}), 0);
  EXPECT_EQ(vol_->rmdir({"d"}), 0);
  EXPECT_EQ(put({"bad:name"}, "x"), -EINVAL);
  // Everything made above is deleted by now, so equality shows that the files and the folder gave
  // back all their clusters and that the refused name took none.
  EXPECT_EQ(vol_->free_bytes(), vol_->total_bytes());
  int st = 0;
  std::string out = fsck(&st);
  EXPECT_EQ(st, 0) << out;
}

TEST_F(FatVolumeTest, NothingIsMadeInAFolderThatDoesNotExist) {
  ASSERT_EQ(vol_->mkdir({"d"}), 0);
  // The missing folder is first, in the middle, or followed by another missing one; neither put()
  // nor mkdir may create it on the way.
  const std::vector<VolPath> paths = {{"none", "a.txt"}, {"d", "none", "a.txt"}, {"none", "none", "x"}};
  for (const VolPath& p : paths) {
    EXPECT_EQ(put(p, "x"), -ENOENT) << p.size();
    EXPECT_EQ(vol_->mkdir(p), -ENOENT) << p.size();
  }
  int st = 0;
  std::string out = fsck(&st);
  EXPECT_EQ(st, 0) << out;
}

TEST_F(FatVolumeTest, AnOpenFileWritesAtOffsetsAndKeepsItsLength) {
  ASSERT_EQ(put({"f"}, std::string(100, 'x')), 0);
  std::unique_ptr<sim::VolumeFile> f;
  ASSERT_EQ(vol_->open({"f"}, false, false, &f), 0);
  EXPECT_EQ(f->write_at(0, "0123456789", 10), 10);
  EXPECT_EQ(f->write_at(3000, "end", 3), 3);   // the gap reads as zeros
  EXPECT_EQ(f->size(), 3003);
  ASSERT_EQ(f->close(), 0);
  std::string g = get({"f"});
  ASSERT_EQ(g.size(), 3003u);
  // Only the first ten bytes were overwritten, so the old 'x' goes on up to offset 99 and the
  // zeros of the gap begin at 100.
  EXPECT_EQ(g.substr(0, 12), "0123456789xx");
  EXPECT_EQ(g[200], '\0');
  EXPECT_EQ(g.substr(3000), "end");
  uint64_t writes = dev_->writes();
  ASSERT_EQ(put({"f"}, g, false), 0);   // the same contents again
  // Writing equal bytes without truncation must cost no sector write at all.
  EXPECT_EQ(dev_->writes(), writes);
}

TEST_F(FatVolumeTest, TheCheckRepairsLostClustersSizesAndStrayLongNames) {
  ASSERT_EQ(put({"a long file name.dat"}, text(5000, 5)), 0);
  ASSERT_EQ(put({"short"}, text(3000, 6)), 0);
  vol_.reset();
  auto& img = dev_->image();
  // root at sector 1 + 2 * 35 = 71: a lost cluster, a size past the chain,
  // a long-name slot without its entry
  uint32_t fat1 = 512;
  // Cluster 4000 is marked as the end of a chain that no entry points to. Only the first FAT is
  // changed, so the two copies now differ as well.
  img[fat1 + 2 * 4000] = 0xFF;
  img[fat1 + 2 * 4000 + 1] = 0xFF;
  uint32_t root = 71 * 512;
  int short_slot = -1;
  // The 8.3 name is stored in capitals. A long-name slot cannot match by chance, as its characters
  // take two bytes each.
  for (int i = 0; i < 16; ++i)
    if (std::string(reinterpret_cast<char*>(&img[root + i * 32]), 5) == "SHORT") short_slot = i;
  ASSERT_GE(short_slot, 0);
  // Byte 29 is the second byte of the little-endian size: 3000 is 0x0BB8 and becomes 0x40B8, or
  // 16568 bytes, while three clusters hold 3072.
  img[root + short_slot * 32 + 29] = 0x40;   // size 16 KB + 3000 > its 3 clusters
  std::vector<uint8_t> lfn(img.begin() + root, img.begin() + root + 32);   // the first long-name slot
  std::copy(lfn.begin(), lfn.end(), img.begin() + root + 10 * 32);
  int st = 0;
  std::string out = fsck(&st);
  EXPECT_NE(st, 0) << out;
  sim::FatCheckReport rep;
  // Without repair the check only reports: the next call still finds all four problems to mend.
  EXPECT_EQ(sim::fat_check(dev_.get(), false, &rep), -EIO);
  EXPECT_EQ(rep.problems, 4) << ::testing::PrintToString(rep.notes);
  EXPECT_EQ(sim::fat_check(dev_.get(), true, &rep), 0);
  EXPECT_EQ(rep.repaired, 4);
  out = fsck(&st);
  EXPECT_EQ(st, 0) << out;
  mount();
  // The true length of 3000 was overwritten, so the repair can only cut the size to what the chain
  // holds, 3 * 1024.
  EXPECT_EQ(get({"short"}).size(), 3072u);
  EXPECT_EQ(get({"a long file name.dat"}), text(5000, 5));
  EXPECT_EQ(sim::fat_check(dev_.get(), false, &rep), 0);
}

TEST_F(FatVolumeTest, NoVolumeOnABlankDevice) {
  sim::MemorySectorDevice blank(1000);
  int err = 0;
  EXPECT_EQ(sim::fat_mount(&blank, 120, &err), nullptr);
  sim::FatCheckReport rep;
  EXPECT_EQ(sim::fat_check(&blank, true, &rep), -EIO);
  EXPECT_FALSE(rep.mountable);
}

// A cut at every sector write of a series: truncating rewrites, a file
// growing past a cluster, a rename, a delete. After the check's repair the
// volume is sound, every file closed before reads back whole, and the file
// being changed reads old or new.
TEST_F(FatVolumeTest, ACutAtAnySectorWriteLeavesOldOrNewAfterTheRepair) {
  ASSERT_EQ(vol_->mkdir({"dir"}), 0);
  ASSERT_EQ(put({"keep.txt"}, text(2500, 7)), 0);
  ASSERT_EQ(put({"dir", "store.dat"}, text(1500, 8)), 0);
  // rename_to is looked at first and then empty data, so a step cannot stand for writing an empty
  // file.
  struct Step {
    VolPath path;
    std::string data;   // empty: delete
    VolPath rename_to;
  };
  std::vector<Step> steps = {
      {{"dir", "store.dat"}, text(4000, 9), {}},
      {{"new file with a long name"}, text(600, 10), {}},
      {{"dir", "store.dat"}, text(900, 11), {}},
      {{"new file with a long name"}, "", {"renamed.ini"}},
      {{"keep.txt"}, "", {}},
  };
  // The expected contents, keyed by the path joined with "/"; they must match the files put above.
  std::map<std::string, std::string> files = {{"keep.txt", text(2500, 7)}, {"dir/store.dat", text(1500, 8)}};
  auto key = [](const VolPath& p) {
    std::string k;
    for (auto& c : p) k += (k.empty() ? "" : "/") + c;
    return k;
  };
  auto apply = [&](const Step& s) {
    if (!s.rename_to.empty()) return vol_->rename(s.path, s.rename_to);
    if (s.data.empty()) return vol_->unlink(s.path);
    return put(s.path, s.data);
  };
  for (const Step& s : steps) {
    std::vector<uint8_t> before = dev_->image();
    std::map<std::string, std::string> after = files;
    if (!s.rename_to.empty()) {
      after[key(s.rename_to)] = after[key(s.path)];
      after.erase(key(s.path));
    } else if (s.data.empty()) {
      after.erase(key(s.path));
    } else {
      after[key(s.path)] = s.data;
    }
    uint64_t w0 = dev_->writes();
    ASSERT_EQ(apply(s), 0);
    // The uncut run tells how many cuts to try: k = 0 loses every write of the step, k = writes -
    // 1 only the last.
    uint64_t writes = dev_->writes() - w0;
    ASSERT_GT(writes, 0u);
    for (uint64_t k = 0; k < writes; ++k) {
      dev_->image() = before;
      mount();
      // Set after mount(), so that only the writes of the step itself are counted.
      dev_->fail_writes_after(int64_t(k));
      // The result is not checked, as the cut may make the step fail; what counts is the image it
      // leaves.
      apply(s);
      // Writes must work again before the check, which repairs the same device.
      dev_->fail_writes_after(-1);
      vol_.reset();
      sim::FatCheckReport rep;
      ASSERT_EQ(sim::fat_check(dev_.get(), true, &rep), 0);
      int st = 0;
      std::string out = fsck(&st);
      ASSERT_EQ(st, 0) << "step " << key(s.path) << " cut after " << k << " writes\n" << out;
      mount();
      for (auto& [name, data] : files) {
        VolPath p;
        size_t at = 0, slash;
        while ((slash = name.find('/', at)) != std::string::npos) {
          p.push_back(name.substr(at, slash - at));
          at = slash + 1;
        }
        p.push_back(name.substr(at));
        std::string got = get(p);
        // count() is asked first because after[name] would insert an empty file for a deleted
        // name.
        bool changed = after.count(name) == 0 || after[name] != data;
        if (!changed) {
          EXPECT_EQ(got, data) << name << " cut after " << k;
        } else {
          std::string now = after.count(name) ? after[name] : "<none>";
          EXPECT_TRUE(got == data || got == now || (!s.rename_to.empty() && got == "<none>"))
              << name << " cut after " << k << ": " << got.size() << " bytes";
        }
      }
    }
    // The last cut left a repaired image, so the step is run once more in full from the snapshot
    // to give the next one its starting point.
    dev_->image() = before;
    mount();
    ASSERT_EQ(apply(s), 0);
    files = after;
  }
}

}  // namespace
