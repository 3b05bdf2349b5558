// A 3 MB application image from tftpd-hpa on loopback through to the written
// spare section (download in 513-byte pieces, the signature beside it, the
// checks, the erase and the programming of the simulated flash), against a
// bare TFTP transfer of the same file with libcurl into memory in the same
// run.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sodium.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#define PHONE_BINARY_DIR ""  // the log server of the peers is not used here
#include "bsp/flash/flash_lock.h"
#include "bsp/flash/fmm.h"
#include "bsp/flash/sys_env.h"
#include "pform/application/prov/upgrade_image.h"
#include "pform/application/prov/upgrade_param.h"
#include "pform/application/prov/upgrade_tftp.h"
#include "sim/flash.h"
#include "sim/sim.h"
#include "tests/pform/application/main/log/peers.h"
#include "vx_tftp.h"
#include "vxworks.h"

namespace {

constexpr size_t kFileBytes = 3000000;

struct World {
  std::string dir;
  std::unique_ptr<TftpServer> server;
  std::vector<uint8_t> file;
  bool ok = false;

  World() {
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
    size_t code_len = kFileBytes - UPGRADE_PREFIX_LEN - FLASH_IMAGE_HEADER_LEN;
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
    server->write("app.img", std::string(file.begin(), file.end()));
    server->write("app.img.sig", std::string(sig, sig + 64));
    sim::tftp_set_default_port(server->port());
    sim::tftp_set_timeout_ms(30000);
    ok = true;
  }
  ~World() {
    server.reset();
    sim::kernel_reset();
    sim::flash_close();
    std::string cmd = "rm -rf '" + dir + "'";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "cannot remove %s\n", dir.c_str());
  }
};

World& world() {
  static World w;
  return w;
}

void upgrade_entry(intptr_t done, intptr_t result, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                   intptr_t, intptr_t) {
  *reinterpret_cast<int*>(result) = upgrade_by_tftp(1, "127.0.0.1", "app.img", 0, 0);
  reinterpret_cast<std::atomic<bool>*>(done)->store(true);
}

void BM_UpgradeImage(benchmark::State& state) {
  World& w = world();
  if (!w.ok) {
    state.SkipWithError("tftpd-hpa did not start");
    return;
  }
  for (auto _ : state) {
    std::atomic<bool> done{false};
    int result = 0;
    sys_setenv("IMAGE_INDEX", "1");  // the same spare section each time
    taskSpawn("tBenchUpg", 50, 0, 65536, upgrade_entry, (intptr_t)&done, (intptr_t)&result);
    while (!done) std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (result != 1) state.SkipWithError("the upgrade failed");
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kFileBytes);
}
BENCHMARK(BM_UpgradeImage)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

size_t sink(char* data, size_t size, size_t n, void* p) {
  static_cast<std::string*>(p)->append(data, size * n);
  return size * n;
}

// The same file fetched by libcurl alone, with the options of the target's
// client (plain RFC 1350 requests, 512-byte blocks).
void BM_UpgradeImage_Baseline(benchmark::State& state) {
  World& w = world();
  if (!w.ok) {
    state.SkipWithError("tftpd-hpa did not start");
    return;
  }
  std::string url = "tftp://127.0.0.1:" + std::to_string(w.server->port()) + "/app.img";
  for (auto _ : state) {
    std::string got;
    got.reserve(kFileBytes);
    CURL* c = curl_easy_init();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_TFTP_NO_OPTIONS, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, sink);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &got);
    CURLcode rc = curl_easy_perform(c);
    curl_easy_cleanup(c);
    if (rc != CURLE_OK || got.size() != kFileBytes) state.SkipWithError("the transfer failed");
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kFileBytes);
}
BENCHMARK(BM_UpgradeImage_Baseline)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
