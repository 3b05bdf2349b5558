// One protect and one unprotect of a 20 ms PCMU packet (172 bytes) through
// the telephone's session handling (the sessions that rtp_start_action_api
// built from the PBX's RC4-ciphered key blocks, used under their semaphores
// as the RTP tasks use them) against libsrtp2 called directly on the same
// packet with the same policy, in the same run.
#include <benchmark/benchmark.h>
#include <srtp2/srtp.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "bsp/board_net_type.h"
#include "bsp/board_reset.h"
#include "bsp/board_startup.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/main/rtp_action.h"
#include "sim/sim.h"
#include "vxworks.h"

namespace {

constexpr int kPacket = 172;

std::vector<uint8_t> key_block() {
  std::vector<uint8_t> k(SRTP_KEY_BLOCK);
  for (size_t i = 0; i < k.size(); ++i) k[i] = (uint8_t)(0x21 + 13 * i);
  return k;
}

void pcmu(uint8_t* p, uint16_t seq) {
  std::memset(p, 0x55, kPacket);
  p[0] = 0x80;
  p[1] = 0x00;
  p[2] = (uint8_t)(seq >> 8);
  p[3] = (uint8_t)seq;
  uint32_t ts = seq * 160u;
  for (int i = 0; i < 4; ++i) p[4 + i] = (uint8_t)(ts >> (24 - 8 * i));
  p[8] = 0x12, p[9] = 0x34, p[10] = 0x56, p[11] = 0x78;
}

std::atomic<bool> g_started{false};

void start_entry(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                 intptr_t) {
  // both blocks alike, so that the receiving session takes what the sending one made
  std::vector<uint8_t> a = key_block(), b = key_block();
  const uint8_t* pbx_key = reinterpret_cast<const uint8_t*>("TRKq7");
  mRC4_Encrypt(pbx_key, 5, a.data(), (int)a.size());
  mRC4_Encrypt(pbx_key, 5, b.data(), (int)b.size());
  set_srtp_onoff(1);
  set_srtp_algorithm(0, 0);
  set_kp_srtp_key(a.data(), b.data());
  const uint32_t w0 = 0x28230210, w1 = 0x0100007F;  // 127.0.0.1:9000 as the words hold it
  rtp_start_action_api(0, 20, w0, 0x0200007F, 0, 0, w0, w1, 0, 0);
  g_started = true;
}

// The telephone's sessions, made once by its own start path.
bool phone_sessions() {
  static bool ready = [] {
    sim::clock_set_manual(false);
    sim::kernel_start_services();
    sim::console_set_echo(false);
    taskSpawn("tBenchCm", 100, 0, 65536, start_entry);
    for (int i = 0; i < 500 && !g_started; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return g_started.load() && g_srtp_start == 1;
  }();
  return ready;
}

}  // namespace

static void BM_SrtpProtectUnprotect(benchmark::State& state) {
  if (!phone_sessions()) {
    state.SkipWithError("the telephone's SRTP sessions did not start");
    return;
  }
  uint8_t p[kPacket + SRTP_MAX_TRAILER_LEN];
  static uint16_t seq = 1;
  for (auto _ : state) {
    pcmu(p, seq++);
    int len = kPacket;
    if (srtp_protect_tx(p, &len) != 0 || srtp_unprotect_rx(p, &len) != 0 || len != kPacket) {
      state.SkipWithError("protect or unprotect failed");
      break;
    }
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_SrtpProtectUnprotect);

static void BM_SrtpProtectUnprotect_Baseline(benchmark::State& state) {
  srtp_init();
  std::vector<uint8_t> k = key_block();
  uint8_t key[64] = {};
  std::memcpy(key, k.data(), k.size());
  srtp_policy_t tx{}, rx{};
  srtp_crypto_policy_set_rtp_default(&tx.rtp);
  srtp_crypto_policy_set_rtcp_default(&tx.rtcp);
  tx.key = key;
  tx.window_size = 128;
  rx = tx;
  tx.ssrc.type = ssrc_any_outbound;
  rx.ssrc.type = ssrc_any_inbound;
  srtp_t s_tx = nullptr, s_rx = nullptr;
  if (srtp_create(&s_tx, &tx) != srtp_err_status_ok || srtp_create(&s_rx, &rx) != srtp_err_status_ok) {
    state.SkipWithError("srtp_create");
    return;
  }
  uint8_t p[kPacket + SRTP_MAX_TRAILER_LEN];
  uint16_t seq = 1;
  for (auto _ : state) {
    pcmu(p, seq++);
    int len = kPacket;
    if (srtp_protect(s_tx, p, &len) != srtp_err_status_ok || srtp_unprotect(s_rx, p, &len) != srtp_err_status_ok) {
      state.SkipWithError("protect or unprotect failed");
      break;
    }
    benchmark::DoNotOptimize(p);
  }
  srtp_dealloc(s_tx);
  srtp_dealloc(s_rx);
}
BENCHMARK(BM_SrtpProtectUnprotect_Baseline);
