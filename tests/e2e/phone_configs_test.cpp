// The telephone's /configs as a person meets it: on an erased flash the
// first start formats the translation layer twice and makes a volume that
// holds the display texts and "test/"; exported with flashtool it is a sound
// FAT16 image that mtools reads; the next start mounts it without a format.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "phone_run.h"
#include "support/fat_tools.h"
#include "support/temp_dir.h"

namespace {

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(PhoneConfigs, TheFirstStartMakesTheFlashVolumeAndTheNextOneKeepsIt) {
  TempDir dir("phone-configs");
  ASSERT_TRUE(dir.ok());
  PhoneRun first = run_phone_on(dir.path(), "getFreeSize\nexit\n");
  ASSERT_TRUE(WIFEXITED(first.status)) << first.out;
  EXPECT_EQ(count(first.out, "\nDone\n"), 2u) << first.out;   // the layer formatted twice
  EXPECT_NE(first.out.find("flash file system mount error, so will be formatted"), std::string::npos);
  EXPECT_EQ(first.out.find("[STRDB]"), std::string::npos) << first.out;   // the display texts loaded
  EXPECT_NE(first.out.find("Free Space in FLASH : "), std::string::npos) << first.out;

  std::string out, img = dir.path() + "/configs.img";
  ASSERT_EQ(fat_tools::flashtool("volume-export " + dir.path() + "/flash.bin " + img, &out), 0) << out;
  EXPECT_NE(out.find("17680 sectors"), std::string::npos) << out;
  std::string report;
  EXPECT_EQ(fat_tools::fsck(img, &report), 0) << report;
  std::string qstr;
  ASSERT_TRUE(fat_tools::mcopy_out(img, "/qstr.bin", &qstr)) << qstr;
  std::ifstream seed(std::string(PHONE_BINARY_DIR) + "/configs-seed/qstr.bin", std::ios::binary);
  EXPECT_EQ(qstr, std::string(std::istreambuf_iterator<char>(seed), std::istreambuf_iterator<char>()));
  EXPECT_NE(fat_tools::mdir(img).find("test"), std::string::npos);

  PhoneRun second = run_phone_on(dir.path(), "exit\n");
  ASSERT_TRUE(WIFEXITED(second.status)) << second.out;
  EXPECT_EQ(second.out.find("Eraseunit"), std::string::npos) << second.out;
  EXPECT_EQ(second.out.find("will be formatted"), std::string::npos) << second.out;
  EXPECT_EQ(second.out.find("[STRDB]"), std::string::npos) << second.out;
}

}  // namespace
