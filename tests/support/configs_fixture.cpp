// The fresh /configs volume of the tests.
#include "support/configs_fixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>

void FreshConfigsTest::SetUp() {
  ManualClockTest::SetUp();
  dir_ = std::make_unique<TempDir>("configs-test");
  ASSERT_TRUE(dir_->ok()) << "no temporary folder under " << test_temp_root();
  base_ = dir_->path();
  host_ = base_ + "/configs";
  vol_ = sim::volume_mount_host_dir(host_);
  ASSERT_NE(vol_, nullptr);
}

void FreshConfigsTest::TearDown() {
  // The volume must go before dir_.reset(), which ends the life of the folder it is mounted on.
  sim::volume_unmount();
  vol_ = nullptr;
  ManualClockTest::TearDown();
  dir_.reset();
}

void FreshConfigsTest::put(const std::string& name, const std::string& data) {
  // A name may contain folders, such as "a/b.txt"; they are made first, since ofstream creates
  // only the file.
  std::filesystem::create_directories(std::filesystem::path(host_path(name)).parent_path());
  // The temporary stream closes at the end of the statement, so the data is written out before
  // put() returns.
  std::ofstream(host_path(name), std::ios::binary) << data;
}

std::string FreshConfigsTest::get(const std::string& name) const {
  // A missing file reads as an empty string, just like an empty file.
  std::ifstream in(host_path(name), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
