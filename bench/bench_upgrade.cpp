// A 3 MB application image from tftpd-hpa on loopback through to the written
// spare section (download in 513-byte pieces, the signature beside it, the
// checks, the erase and the programming of the simulated flash), against a
// bare TFTP transfer of the same file with libcurl into memory in the same
// run.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#define PHONE_BINARY_DIR ""  // the log server of the peers is not used here
#include "bsp/flash/sys_env.h"
#include "pform/application/prov/upgrade_image.h"
#include "pform/application/prov/upgrade_param.h"
#include "pform/application/prov/upgrade_tftp.h"
#include "sim/sim.h"
#include "upgrade_bench_world.h"
#include "vx_tftp.h"
#include "vxworks.h"

namespace {

constexpr size_t kFileBytes = 3000000;

using World = UpgradeBenchWorld;

World& world() {
  static World w(kFileBytes, "app.img");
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
