// A fresh flash whose /configs volume the firmware mounts itself (on the
// translation layer), with helpers to write and read files through the file
// calls and to export the volume's sectors as an image for the host's FAT
// tools.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bsp/flash/flash_fixture.h"
#include "pform/application/ffs/ffs_volume.h"
#include "pform/application/ffs/ftl.h"
#include "support/fat_tools.h"
#include "vx_fs.h"

class FlashVolumeTest : public FreshFlashTest {
 public:
  void SetUp() override {
    FreshFlashTest::SetUp();
    boot(false);
  }
  void TearDown() override {
    ::unlink((dir_ + "/volume.img").c_str());
    FreshFlashTest::TearDown();
  }
  // Mounts /configs as the start-up does; the console text.
  std::string mount(int* result = nullptr) {
    sim::ConsoleCapture cap;
    int r = init_ffs0();
    if (result) *result = r;
    else EXPECT_EQ(r, 0);
    return cap.text();
  }
  // A restart of the telephone up to the mount of /configs.
  std::string restart_and_mount() {
    restart(false);
    return mount();
  }
  static int put(const std::string& path, const std::string& data, bool truncate = true) {
    int fd = vx::open(path.c_str(), vx::VX_O_WRONLY | vx::VX_O_CREAT | (truncate ? vx::VX_O_TRUNC : 0), 0);
    if (fd < 0) return -1;
    int w = vx::write(fd, data.data(), data.size());
    int c = vx::fs_close(fd);
    return w == int(data.size()) && c == 0 ? 0 : -2;
  }
  static std::string get(const std::string& path) {
    int fd = vx::open(path.c_str(), vx::VX_O_RDONLY, 0);
    if (fd < 0) return "<none>";
    std::string out;
    char buf[4096];
    int n;
    while ((n = vx::read(fd, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    vx::fs_close(fd);
    return out;
  }
  // The volume's sectors as the layer holds them, into a file.
  std::string export_image() {
    std::vector<uint8_t> img(size_t(ffsBlkDev.bd_nBlocks) * 512);
    for (uint32_t s = 0; s < ffsBlkDev.bd_nBlocks; ++s) EXPECT_EQ(ftl_read(int(s), &img[size_t(s) * 512]), 0);
    std::string path = dir_ + "/volume.img";
    EXPECT_TRUE(fat_tools::write_file(path, img));
    return path;
  }
  static std::string text(size_t n, int seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = char('A' + (i * 11 + size_t(seed) * 17) % 26);
    return s;
  }
};
