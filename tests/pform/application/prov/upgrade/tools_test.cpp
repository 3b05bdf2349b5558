// The host's tools end to end: upgimg builds an upgrade file from a binary
// and signs it with the key of its state folder, flashtool provisions the
// public key into the telephone's flash, and the telephone then writes the
// image; a file signed in another state folder is refused.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bsp/flash/sys_env.h"
#include "pform/application/prov/upgrade_image.h"
#include "sim/flash.h"
#include "upgrade_world.h"

namespace {

std::string tool(const char* name) { return std::string(PHONE_BINARY_DIR) + "/tools/" + name + "/" + name; }

std::vector<uint8_t> bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int run(const std::string& cmd) { return std::system((cmd + " > /dev/null 2>&1").c_str()); }

class Tools : public UpgradeWorld {
 protected:
  int write(const std::string& file) {
    std::vector<uint8_t> f = bytes_of(file), sig = bytes_of(file + ".sig");
    int r = -1;
    EXPECT_TRUE(run_task([&] {
      upgrade_set_signature(sig.data(), sig.size());
      r = upgrade_image_write_flash(f.data() + UPGRADE_PREFIX_LEN, (uint32_t)f.size(), "tool.img",
                                    upgrade_prefix_version(f.data()), UPGRADE_TYPE_IMAGE, 0, "2026-12-26");
    }));
    return r;
  }
};

TEST_F(Tools, AnImageBuiltAndSignedByTheToolsIsWrittenOnceTheKeyIsProvisioned) {
  std::string bin = dir_ + "/app.bin", img = dir_ + "/app.img", state = dir_ + "/builder";
  std::vector<uint8_t> code = image_code(ImageSpec{});
  std::ofstream(bin, std::ios::binary).write(reinterpret_cast<const char*>(code.data()), (std::streamsize)code.size());
  ASSERT_EQ(run(tool("upgimg") + " build --version 0307 --date 2026-12-26 " + bin + " " + img), 0);
  ASSERT_EQ(run(tool("upgimg") + " sign --state " + state + " " + img), 0);
  struct stat st;
  ASSERT_EQ(::stat((state + "/upgrade-signing.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // the private half stays its owner's
  std::vector<uint8_t> file = bytes_of(img);
  ASSERT_EQ(file.size(), code.size() + 61);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 7), "KORVANE");
  EXPECT_EQ(upgrade_prefix_version(file.data()), 307);

  // the telephone's flash gets the builder's public key
  sim::flash_close();
  ASSERT_EQ(run(tool("flashtool") + " provision " + dir_ + "/flash.bin --upgrade-key " + state +
                "/upgrade-signing.pub"),
            0);
  ASSERT_TRUE(sim::flash_open(dir_ + "/flash.bin"));
  flash_test::board_reset();
  boot(false);
  std::vector<uint8_t> pub = bytes_of(state + "/upgrade-signing.pub");
  ASSERT_NE(sys_getenv(UPGRADE_KEY_SETTING), nullptr);
  EXPECT_EQ(std::string(sys_getenv(UPGRADE_KEY_SETTING)) + "\n", std::string(pub.begin(), pub.end()));
  ASSERT_EQ(write(img), 1);
  EXPECT_EQ(section("IMG1", code.size()), code);
  EXPECT_STREQ(sys_getenv("IMAGE1_VER"), "0307");

  // signed in another builder's folder: refused
  ASSERT_EQ(run(tool("upgimg") + " sign --state " + dir_ + "/other " + img), 0);
  sim::flash_stats_reset();
  EXPECT_EQ(write(img), 0);
  EXPECT_EQ(sim::flash_total_stats().erases, 0u);
  // a key file that holds no key is refused by the provisioning
  std::ofstream(dir_ + "/bad.pub") << "not a key\n";
  sim::flash_close();
  EXPECT_NE(run(tool("flashtool") + " provision " + dir_ + "/flash.bin --upgrade-key " + dir_ + "/bad.pub"), 0);
  ASSERT_TRUE(sim::flash_open(dir_ + "/flash.bin"));
}

}  // namespace
