// One image by TFTP ("dl tftp" and upgrade_by_tftp) from two different
// servers: a signed image is written into the spare section, named in the
// boot environment and the telephone restarts; an image without its
// signature, or with another key's, is refused before any erase; a stopped
// server, a missing, short, foreign, broken or oversized file each give
// their reason and erase nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bsp/flash/sys_env.h"
#include "pform/application/prov/upgrade_param.h"
#include "pform/application/prov/upgrade_tftp.h"
#include "sim/flash.h"
#include "tftp_servers.h"
#include "upgrade_world.h"
#include "vx_tftp.h"

namespace {

class TftpUpgrade : public ServedUpgradeWorld, public ::testing::WithParamInterface<ServedTree::Kind> {
 protected:
  void SetUp() override {
    ServedUpgradeWorld::SetUp();
    start_server(GetParam());
    ASSERT_EQ(sys_setenv("IMAGE_INDEX", "1"), 0);
  }

  int dl(std::vector<std::string> args) {
    args.insert(args.begin(), "dl");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(&a[0]);
    int r = -1;
    EXPECT_TRUE(run_task([&] { r = sw_upgrade_dbg_cmd((int)argv.size(), argv.data()); }));
    return r;
  }
  int fetch(const std::string& name, int type = 1) {
    int r = -1;
    EXPECT_TRUE(run_task([&] { r = upgrade_by_tftp(type, server_->address().c_str(), name.c_str(), 0, 0); }));
    return r;
  }
  static std::string env(const char* k) {
    const char* v = sys_getenv(k);
    return v ? v : "(missing)";
  }
};

TEST_P(TftpUpgrade, DlWritesTheSpareImageNamesItAndRestarts) {
  ImageSpec spec;
  spec.code_size = 40000;
  serve("app.img", build_image(spec));
  sim::ConsoleCapture out;
  EXPECT_EQ(dl({"tftp", "1", server_->address(), "app.img"}), 1);
  EXPECT_EQ(section("IMG2", spec.code_size), image_code(spec));
  EXPECT_EQ(env("IMAGE_INDEX"), "2");
  EXPECT_EQ(env("IMAGE2_VER"), "0102");
  EXPECT_EQ(env("IMAGE2_NAME"), "app.img");
  EXPECT_EQ(env("UPGRADE"), "SUCCESS");
  EXPECT_EQ(env("IPA_SVR"), server_->address());
  EXPECT_EQ(upgrade_param.running, 0u);
  EXPECT_EQ(upgrade_progress, UPGRADE_ST_DONE);
  EXPECT_EQ(upgrade_test::restarts(), std::vector<std::string>{"[upgrade_by_tftp]Upgrade"});
  EXPECT_NE(out.text().find("\n[UPGRADE]Download Success!\n"), std::string::npos);
  EXPECT_NE(out.text().find("\n[UPGRADE]Reboot... for Restart!\n"), std::string::npos);
  auto p = upgrade_test::panel();
  auto has = [&](const std::string& s) { return std::find(p.begin(), p.end(), s) != p.end(); };
  EXPECT_TRUE(has("line 0:Image Downloading"));
  EXPECT_TRUE(has("bar 1:90/100"));
  EXPECT_TRUE(has("line 2:Old Image Erasing"));
  EXPECT_TRUE(has("bar 3:100/100"));
  EXPECT_TRUE(has("bar 5:50/100"));
  EXPECT_TRUE(has("line 6:Upgrade Finished"));
}

TEST_P(TftpUpgrade, AnImageWithoutItsSignatureOrSignedByAnotherKeyErasesNothing) {
  std::vector<uint8_t> file = build_image(ImageSpec{});
  server_->write("bare.img", as_text(file));
  server_->write("other.img", as_text(file));
  server_->write("other.img.sig", as_text(sign_with_other_key(file)));
  server_->write("short.img", as_text(file));
  server_->write("short.img.sig", std::string(63, 'x'));
  ASSERT_EQ(sys_setenv("UPGRADE", "SUCCESS"), 0);
  ASSERT_EQ(sys_setenv("IPA_SVR", "127.0.0.99"), 0);
  for (const char* name : {"bare.img", "other.img", "short.img"}) {
    SCOPED_TRACE(name);
    sim::flash_stats_reset();
    sim::ConsoleCapture out;
    EXPECT_EQ(fetch(name), 0);
    EXPECT_EQ(upgrade_param.reason, UPGRADE_REASON_BROKEN);
    EXPECT_EQ(upgrade_progress, UPGRADE_ST_WRITE_FAILED);
    EXPECT_EQ(section_erases("IMG2"), 0u);
    EXPECT_EQ(section("IMG2", 20000), std::vector<uint8_t>(20000, 0xFF));
    EXPECT_NE(out.text().find("image refused\n"), std::string::npos);
    EXPECT_EQ(env("UPGRADE"), "SUCCESS") << "a refused image leaves no upgrade under way";
    EXPECT_EQ(env("IPA_SVR"), "127.0.0.99") << "nor its sender as the server";
  }
  EXPECT_EQ(env("IMAGE_INDEX"), "1");
}

struct Fault {
  const char* name;
  std::function<std::vector<uint8_t>(std::vector<uint8_t>)> file;  // null: not served
  bool stop_server;
  uint8_t reason;
  uint8_t progress;
};

std::vector<uint8_t> with(std::vector<uint8_t> f, size_t at, uint8_t x) {
  f[at] ^= x;
  return f;
}

const Fault kFaults[] = {
    {"file missing", nullptr, false, UPGRADE_REASON_DOWNLOAD, UPGRADE_ST_DOWNLOAD_FAILED},
    {"short file", [](std::vector<uint8_t> f) { f.resize(f.size() * 6 / 10); return f; }, false, UPGRADE_REASON_SHORT,
     UPGRADE_ST_DOWNLOADING},
    {"empty file", [](std::vector<uint8_t>) { return std::vector<uint8_t>(); }, false, UPGRADE_REASON_SHORT,
     UPGRADE_ST_DOWNLOADING},
    {"bad vendor tag", [](std::vector<uint8_t> f) { return with(f, 2, 0x20); }, false, UPGRADE_REASON_VENDOR,
     UPGRADE_ST_WRONG_VENDOR},
    {"bad header checksum", [](std::vector<uint8_t> f) { return with(f, UPGRADE_PREFIX_LEN + 20, 1); }, false,
     UPGRADE_REASON_BROKEN, UPGRADE_ST_WRITE_FAILED},
    {"bad code checksum", [](std::vector<uint8_t> f) { return with(f, 9000, 0x80); }, false, UPGRADE_REASON_BROKEN,
     UPGRADE_ST_WRITE_FAILED},
    // last: the server stays stopped
    {"server stopped", [](std::vector<uint8_t> f) { return f; }, true, UPGRADE_REASON_DOWNLOAD, UPGRADE_ST_DOWNLOAD_FAILED},
};

TEST_P(TftpUpgrade, EachFaultGivesItsReasonAndErasesNothing) {
  sys_unsetenv("UPGRADE");
  ASSERT_EQ(sys_setenv("IPA_SVR", "127.0.0.99"), 0);
  for (const Fault& c : kFaults) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> good = build_image(ImageSpec{});
    if (c.file) {
      std::vector<uint8_t> f = c.file(good);
      server_->write("f.img", as_text(f));
      server_->write("f.img.sig", as_text(sign(f)));
    } else {
      server_->remove("f.img");
    }
    if (c.stop_server) server_->stop();
    sim::flash_stats_reset();
    EXPECT_EQ(fetch("f.img"), 0);
    EXPECT_EQ(upgrade_param.reason, c.reason);
    EXPECT_EQ(upgrade_progress, c.progress);
    EXPECT_EQ(sim::flash_total_stats().erases, 0u);
    EXPECT_EQ(env("IMAGE_INDEX"), "1");
    EXPECT_EQ(env("UPGRADE"), "(missing)") << "nothing stored for an image not accepted";
    EXPECT_EQ(env("IPA_SVR"), "127.0.0.99");
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, TftpUpgrade, ::testing::Values(ServedTree::kTftpdHpa, ServedTree::kDnsmasq),
                         [](const ::testing::TestParamInfo<ServedTree::Kind>& i) { return ServedTree::name(i.param); });

class TftpUpgradeHpa : public TftpUpgrade {};

TEST_P(TftpUpgradeHpa, AFileLargerThanTheDownloadBufferIsRefusedNotCut) {
  ImageSpec big;
  big.code_size = UPGRADE_BUFFER_SIZE - UPGRADE_PREFIX_LEN - FLASH_IMAGE_HEADER_LEN + 1;  // one byte over
  serve("big.img", build_image(big));
  sim::ConsoleCapture out;
  EXPECT_EQ(fetch("big.img"), 0);
  EXPECT_EQ(upgrade_param.reason, UPGRADE_REASON_BROKEN);
  EXPECT_NE(out.text().find("[UPGRADE]WARNING: Image larger than the download buffer (3145747 bytes)\n"),
            std::string::npos);
  EXPECT_EQ(sim::flash_total_stats().erases, 0u);
}

TEST_P(TftpUpgradeHpa, ASmallImageStillCountsItsProgressAndAWrongCommandFetchesNothing) {
  ImageSpec small;
  small.code_size = 4700;  // below ten pieces of code: the progress step is one piece
  serve("small.img", build_image(small));
  EXPECT_EQ(fetch("small.img"), 1);
  EXPECT_EQ(section("IMG2", small.code_size), image_code(small));

  const std::vector<std::vector<std::string>> wrong = {
      {"tftp", "2", server_->address(), "small.img"},
      {"ftp", "1", server_->address(), "small.img", "user", "pass"},
      {"tftp", "1", "10.0.0", "small.img"},
      {"tftp", "1", server_->address(), "s"},
      {"tftp", "x", server_->address(), "small.img"},
      {"tftp", "1", server_->address()},
  };
  for (const auto& args : wrong) {
    upgrade_progress = 0;
    sim::ConsoleCapture out;
    EXPECT_EQ(dl(args), 0);
    EXPECT_NE(out.text().find("  dl tftp <Image Type(0=PSP,1=APP,9=DSP)> <TFTP server ip> <Filename>\n"),
              std::string::npos);
    EXPECT_EQ(upgrade_progress, 0);  // nothing started
  }
  upgrade_param.running = 1;  // an upgrade runs: the command returns at once
  EXPECT_EQ(dl({"tftp", "1", server_->address(), "small.img"}), 0);
  EXPECT_EQ(upgrade_progress, 0);
}

INSTANTIATE_TEST_SUITE_P(Server, TftpUpgradeHpa, ::testing::Values(ServedTree::kTftpdHpa),
                         [](const ::testing::TestParamInfo<ServedTree::Kind>& i) { return ServedTree::name(i.param); });

}  // namespace
