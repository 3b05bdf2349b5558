// flashtool and the /configs volume: files imported into a new image are
// on a volume that fsck.fat finds sound once exported, mcopy reads them
// back, and a bad target path or a backup's name is refused.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "support/fat_tools.h"

namespace {

const std::string kTool = std::string(PHONE_BINARY_DIR) + "/tools/flashtool/flashtool";

int run(const std::string& args, std::string* out) { return fat_tools::flashtool(args, out); }

class FlashtoolVolume : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT here keeps the test body from running, so a missing tool is reported as such
    // and not as a string of failed commands.
    ASSERT_EQ(::access(kTool.c_str(), X_OK), 0) << kTool << " is not built";
    // An array and not a pointer to a literal, because mkdtemp writes the chosen name into it.
    char tmpl[] = "/tmp/flashtool-volume-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  // Also runs after a failed SetUp; dir_ is then empty and rm -f ignores the empty name.
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string dir_;
};

TEST_F(FlashtoolVolume, ImportedFilesAreOnASoundVolumeThatMtoolsReads) {
  std::string out;
  std::string img = dir_ + "/flash.bin";
  ASSERT_EQ(run("create " + img, &out), 0) << out;
  // The temporary stream closes at the end of the statement, so the file is complete before
  // flashtool reads it. Its two lines are 8 and 11 bytes, the 19 expected in the output below.
  std::ofstream(dir_ + "/user.ini") << "[user]\r\nname=desk\r\n";
  std::string big(50000, 'x');
  // The period of 23 does not divide a 512-byte sector: 512 % 23 is 6, so the second sector starts
  // with 'g' and not 'a'. Swapped neighbouring sectors would show in the comparison.
  for (size_t i = 0; i < big.size(); ++i) big[i] = char('a' + i % 23);
  std::ofstream(dir_ + "/ring.bin", std::ios::binary) << big;
  // The first file has no target and goes under its own name; the second needs a new folder and
  // has blanks in its path, hence the quotes.
  ASSERT_EQ(run("volume-import " + img + " " + dir_ + "/user.ini '" + dir_ + "/ring.bin=/configs/ring tones/Ring One.bin'",
                &out),
            0)
      << out;
  EXPECT_NE(out.find("/configs/user.ini (19 bytes)"), std::string::npos) << out;
  EXPECT_EQ(run("volume-import " + img + " " + dir_ + "/user.ini=/etc/passwd", &out), 1) << out;
  EXPECT_NE(out.find("the target must be a path below /configs/"), std::string::npos) << out;
  // the flash's own backups are no file to import: the next start would take one
  for (const char* name : {"/configs/env_backup.bin", "/configs/FFS_BACKUP.BIN", "/configs/x/../env_backup.bin"}) {
    // The list also tries upper case and a path through "..", which must be refused like the plain
    // name.
    EXPECT_EQ(run("volume-import " + img + " '" + dir_ + "/user.ini=" + name + "'", &out), 1) << out;
    EXPECT_NE(out.find("reserved for the flash's own backups"), std::string::npos) << out;
  }
  ASSERT_EQ(run("volume-export " + img + " " + dir_ + "/configs.img", &out), 0) << out;
  // The export writes 512 bytes a sector, so the image is 17680 * 512 = 9052160 bytes.
  EXPECT_NE(out.find("17680 sectors"), std::string::npos) << out;
  std::string report;
  EXPECT_EQ(fat_tools::fsck(dir_ + "/configs.img", &report), 0) << report;
  std::string data;
  ASSERT_TRUE(fat_tools::mcopy_out(dir_ + "/configs.img", "/user.ini", &data)) << data;
  EXPECT_EQ(data, "[user]\r\nname=desk\r\n");
  ASSERT_TRUE(fat_tools::mcopy_out(dir_ + "/configs.img", "/ring tones/Ring One.bin", &data)) << data;
  EXPECT_EQ(data, big);
  // Both letter cases are searched, to show that the refused imports left no entry behind.
  const std::string listing = fat_tools::mdir(dir_ + "/configs.img");
  EXPECT_EQ(listing.find("BACKUP"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("backup"), std::string::npos) << listing;
  ASSERT_EQ(run("ftl " + img, &out), 0) << out;
  EXPECT_NE(out.find("total = 18469"), std::string::npos) << out;
}

// create only erases the flash. The translation layer is first made by volume-import, so
// volume-export fails when it tries to open one.
TEST_F(FlashtoolVolume, AnImageWithoutAVolumeExportsNothing) {
  std::string out;
  std::string img = dir_ + "/flash.bin";
  ASSERT_EQ(run("create " + img, &out), 0) << out;
  EXPECT_EQ(run("volume-export " + img + " " + dir_ + "/x.img", &out), 1) << out;
  EXPECT_NE(out.find("no translation layer on this image"), std::string::npos) << out;
}

}  // namespace
