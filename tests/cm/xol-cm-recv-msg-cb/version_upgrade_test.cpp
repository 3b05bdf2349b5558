// A version mismatch to its end: the PBX simulator answers PHONE_START with
// VERS_CHECK result 1 and names a TFTP server (tftpd-hpa on loopback); the
// telephone fetches the upgrade description and a signed firmware image
// from it, writes the image, and reboots with the version check's reason.
// An image whose signature does not check out is not written and the
// telephone does not reboot.
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bsp/flash/sys_env.h"
#include "cm/xol-cm-req-ca-cb/xol_cm_req_regist.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "pform/application/main/log/peers.h"
#include "pform/application/prov/upgrade_image.h"
#include "pform/application/prov/upgrade_param.h"
#include "support/app_double.h"
#include "support/cm_world.h"
#include "support/pbx_peer.h"
#include "support/platform_doubles.h"
#include "vx_tftp.h"

namespace {

// A firmware file: the prefix, the header and the code, as the upgrade
// procedure reads it.
std::vector<uint8_t> firmware(size_t size) {
  std::vector<uint8_t> code(size);
  uint32_t x = 12345;
  for (auto& b : code) b = (uint8_t)((x = x * 1103515245u + 12345u) >> 16);
  FlashImageHeader h{};
  h.magic = FLASH_IMAGE_MAGIC;
  h.code_length = (uint32_t)code.size();
  h.code_offset = FLASH_IMAGE_HEADER_LEN;
  h.dest_address = 0x94020000;
  h.exec_address = 0x94020400;
  h.options = FLASH_IMAGE_OPT_APPLICATION;
  h.header_checksum = flash_image_header_sum(h);
  h.code_checksum = flash_image_code_sum(code.data(), code.size());
  std::vector<uint8_t> f(UPGRADE_PREFIX_LEN + FLASH_IMAGE_HEADER_LEN);
  upgrade_prefix_encode(9999, "2026-12-26", f.data());
  flash_image_header_encode(h, f.data() + UPGRADE_PREFIX_LEN);
  f.insert(f.end(), code.begin(), code.end());
  return f;
}

class VersionMismatch : public CmWorld {
 protected:
  VersionMismatch() { test_pbx_sockets_ = false; }
  void provision() override {
    ASSERT_GE(sodium_init(), 0);
    crypto_sign_keypair(pk_, sk_);
    char hex[65];
    sodium_bin2hex(hex, sizeof hex, pk_, sizeof pk_);
    sys_setenv(UPGRADE_KEY_SETTING, hex);
    sys_setenv("IMAGE_INDEX", "1");
    sys_setenv("HOTDESK_MODE", "0");
  }
  void SetUp() override {
    CmWorld::SetUp();
    // an upgrade that an earlier test left unfinished does not count here
    upgrade_param = UpgradeParam{};
    upgrade_set_running(0);
    tftp = std::make_unique<TftpServer>();
    ASSERT_TRUE(tftp->started()) << "tftpd-hpa did not start (tools/install-deps.sh installs it)";
    sim::tftp_set_default_port(tftp->port());
    sim::tftp_set_timeout_ms(3000);
    for (const char* d : {"/proj", "/proj/m1"}) {
      std::string path = tftp->dir() + d;
      ::mkdir(path.c_str(), 0755);
    }
    tftp->write("loadrun.ini", "[DRN48XX]=proj\n");
    tftp->write("proj/drnpath.ini", "[COMPANY]=Korvane\r\n[DRN4870W]=m1\r\n");
    tftp->write("proj/m1/drnfile.ini", "[PROGRAM]=MAINAPP\n[MAINAPP]=app.img\n");
    pbx = std::make_unique<PbxPeer>("127.0.0.1", "127.0.0.2", "--vers 1 --tftp 127.0.0.1");
    ASSERT_TRUE(pbx->started()) << pbx->error();
    app = std::make_unique<AppDouble>();
    ASSERT_TRUE(app->ok());
  }
  void TearDown() override {
    pbx.reset();
    sim::tftp_set_default_port(69);
    sim::tftp_set_timeout_ms(10000);
    tftp.reset();
    CmWorld::TearDown();
  }
  void serve(const std::vector<uint8_t>& file, const uint8_t* sk) {
    std::vector<uint8_t> sig(crypto_sign_BYTES);
    crypto_sign_detached(sig.data(), nullptr, file.data(), file.size(), sk);
    tftp->write("proj/m1/app.img", std::string(file.begin(), file.end()));
    tftp->write("proj/m1/app.img.sig", std::string(sig.begin(), sig.end()));
  }
  // REGIST, then the simulated clock in 10 ms steps (a tick each second)
  // until the telephone reboots or `seconds` have passed.
  bool registers_into_a_reboot(int seconds) {
    app->request(Q_KV_CM_REQ_REGIST);
    for (int ms = 0; ms < seconds * 1000; ms += 10) {
      advance_ms(10);
      if (ms % 1000 == 0) {
        tick();
        pbx->sync();
      }
      if (!platform_double::calls_starting("app_hw_reset").empty()) return true;
    }
    return false;
  }
  uint8_t pk_[32], sk_[64];
  std::unique_ptr<TftpServer> tftp;
  std::unique_ptr<PbxPeer> pbx;
  std::unique_ptr<AppDouble> app;
};

TEST_F(VersionMismatch, TheSignedImageIsWrittenAndTheTelephoneReboots) {
  serve(firmware(20000), sk_);
  ASSERT_TRUE(registers_into_a_reboot(120)) << console();
  auto resets = platform_double::calls_starting("app_hw_reset");
  ASSERT_EQ(resets.size(), 1u);
  EXPECT_NE(resets[0].find("[q_cm_msg_large_ver_check]UPGRADE BY SYSTEM"), std::string::npos);
  EXPECT_STREQ(sys_getenv("IMAGE2_NAME"), "app.img");
  EXPECT_STREQ(sys_getenv("IPA_SVR"), "127.0.0.1") << "the server the version check named";
  bool dialog = false;
  for (auto& i : app->indications())
    dialog = dialog || (AppDouble::id_of(i) == 45 &&
                        std::string(reinterpret_cast<const char*>(i.data() + 8)) == "Upgrade Started\n- Version Mismatch -");
  EXPECT_TRUE(dialog);
}

TEST_F(VersionMismatch, AnImageSignedWithAnotherKeyIsRefusedWithoutAReboot) {
  uint8_t other_pk[32], other_sk[64];
  crypto_sign_keypair(other_pk, other_sk);
  serve(firmware(20000), other_sk);
  EXPECT_FALSE(registers_into_a_reboot(60));
  EXPECT_EQ(sys_getenv("IMAGE2_NAME"), nullptr);
  EXPECT_NE(console().find("no image was written from 127.0.0.1"), std::string::npos);
}

}  // namespace
