// What the upgrade benchmarks share: the simulated flash with its sections
// and boot environment on the real clock, a provisioned signing key, a
// signed application image of a given size built once, and tftpd-hpa on
// loopback serving it (with "<name>.sig") as the telephone's TFTP server.
#pragma once
#include <sodium.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bsp/flash/flash_lock.h"
#include "bsp/flash/fmm.h"
#include "bsp/flash/sys_env.h"
#include "pform/application/prov/upgrade_image.h"
#include "sim/flash.h"
#include "sim/sim.h"
#include "tests/pform/application/main/log/peers.h"
#include "vx_tftp.h"
#include "vxworks.h"

struct UpgradeBenchWorld {
  std::string dir;
  std::unique_ptr<TftpServer> server;
  std::vector<uint8_t> file;
  bool ok = false;

  UpgradeBenchWorld(size_t file_bytes, const char* name) {
    char tmpl[] = "/tmp/bench-upgrade-XXXXXX";
    dir = ::mkdtemp(tmpl) ? tmpl : "/tmp";
    sim::console_set_echo(false);  // the upgrade's progress texts
    sim::kernel_reset();
    sim::clock_set_manual(false);
    sim::kernel_start_services();
    sysClkRateSet(500);
    sim::flash_set_busy_polls(1, 1);
    sim::flash_open(dir + "/flash.bin");
    sys_initenv();
    FMMInit();
    FMMConfigSections();
    flash_lock_create();
    EnvInit();
    if (sodium_init() < 0) return;
    uint8_t pk[32], sk[64];
    crypto_sign_keypair(pk, sk);
    char hex[65];
    sodium_bin2hex(hex, sizeof hex, pk, sizeof pk);
    sys_setenv(UPGRADE_KEY_SETTING, hex);
    sys_setenv("IMAGE_INDEX", "1");
    // the upgrade file: prefix, header, code
    size_t code_len = file_bytes - UPGRADE_PREFIX_LEN - FLASH_IMAGE_HEADER_LEN;
    std::vector<uint8_t> code(code_len);
    uint32_t x = 12345;
    for (auto& b : code) b = (uint8_t)((x = x * 1103515245u + 12345u) >> 16);
    FlashImageHeader h{};
    h.magic = FLASH_IMAGE_MAGIC;
    h.code_length = (uint32_t)code_len;
    h.code_offset = FLASH_IMAGE_HEADER_LEN;
    h.dest_address = h.exec_address = 0x94020000;
    h.header_checksum = flash_image_header_sum(h);
    h.code_checksum = flash_image_code_sum(code.data(), code.size());
    h.options = FLASH_IMAGE_OPT_APPLICATION;
    file.resize(UPGRADE_PREFIX_LEN + FLASH_IMAGE_HEADER_LEN);
    upgrade_prefix_encode(102, "2026-12-26", file.data());
    flash_image_header_encode(h, file.data() + UPGRADE_PREFIX_LEN);
    file.insert(file.end(), code.begin(), code.end());
    uint8_t sig[64];
    crypto_sign_detached(sig, nullptr, file.data(), file.size(), sk);
    server = std::make_unique<TftpServer>();
    if (!server->started()) return;
    server->write(name, std::string(file.begin(), file.end()));
    server->write(std::string(name) + ".sig", std::string(sig, sig + 64));
    sim::tftp_set_default_port(server->port());
    sim::tftp_set_timeout_ms(30000);
    ok = true;
  }
  ~UpgradeBenchWorld() {
    server.reset();
    sim::kernel_reset();
    sim::flash_close();
    std::string cmd = "rm -rf '" + dir + "'";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "cannot remove %s\n", dir.c_str());
  }
};
