// The voice path of one call, the telephone's stream looped back to its own
// RTP port so that one simulated DSP is both ends: the host's CPU time per
// simulated second of a PCMU call against a second without a call; the
// delay from the DSP's microphone FIFO to its speaker FIFO against the
// packet time (both on the simulated clock); and one SRTP-protected packet's
// way out (protection under the session's semaphore and the sendto) against
// one bare sendto of the same packet, in the same run.
#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bsp/flash/flash_lock.h"
#include "bsp/flash/fmm.h"
#include "bsp/flash/fwb.h"
#include "bsp/flash/sys_env.h"
#include "pform/application/dsp/dsp_boot.h"
#include "pform/application/dsp/dsp_channel.h"
#include "pform/application/dsp/dsp_m2d.h"
#include "pform/application/dsp/dsp_dtmf.h"
#include "pform/application/dsp/dsp_msg.h"
#include "pform/application/dsp/rtp_manager.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/main/rtp_action.h"
#include "sim/dsp_image.h"
#include "sim/dsp_model.h"
#include "sim/dsp_voice.h"
#include "sim/flash.h"
#include "sim/sim.h"
#include "vxworks.h"

namespace {

constexpr int kPtime = 20;
constexpr uint16_t kPort = 47000;   // the telephone's RTP port; RTCP beside it

void entry(intptr_t p, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
  (*reinterpret_cast<std::function<void()>*>(p))();
}

// Runs fn in a task and moves the manual clock until it is done.
bool run(std::function<void()> fn) {
  std::atomic<bool> done{false};
  std::function<void()> f = [&] {
    fn();
    done = true;
  };
  taskSpawn("tBench", 50, 0, 65536, entry, reinterpret_cast<intptr_t>(&f));
  for (int i = 0; i < 5000 && !done; ++i) sim::advance_ms(1);
  return done;
}

// A telephone with its DSP booted on the manual clock, once per program.
bool booted() {
  static bool ok = [] {
    char dir[] = "/tmp/bench-voice-XXXXXX";
    if (!mkdtemp(dir)) return false;
    sim::console_set_echo(false);
    sim::flash_set_busy_polls(0, 0);
    if (!sim::flash_open(std::string(dir) + "/flash.bin")) return false;
    sim::clock_set_manual(true);
    sim::kernel_reset();
    sim::kernel_start_services();
    sysClkRateSet(500);   // the board start-up's system tick
    sys_initenv();
    FMMInit();
    FMMConfigSections();
    flash_lock_create();
    EnvInit();
    std::memset(&main_mcb, 0, sizeof main_mcb);
    std::vector<uint8_t> img = sim::dsp_image_build(sim::dsp_image_default(256));
    uint32_t base = 0, size = 0;
    if (FMMGetSectionInfo("DSP", &base, &size) != 0) return false;
    int ready = 0;
    if (!run([&] {
          FWBErase(base, size, 0);
          FWBProgramChecked(base, img.data(), img.size());
          sys_setenv("DSP_SIZE", std::to_string(img.size()).c_str());
          ready = dsp_ready();
        }))
      return false;
    sim::advance_ms(50);
    XspySetLevel(spy_dspapi_key, 5);
    mDTMF_QueMake();
    mDTMF_Init();
    run([] { initRTPTask(); });
    return ready == 1;
  }();
  return ok;
}

uint32_t loopback() { return htonl(INADDR_LOOPBACK); }

// The call: channel 0 in voice, the session towards the telephone itself.
bool call_on() {
  if (!booted()) return false;
  if (get_rtp_status()) return true;
  sim::DspMic mic;
  mic.kind = sim::DspMic::Sine;
  mic.f1 = 1000;
  sim::dsp_set_microphone(0, mic);
  int r = 0;
  run([&] {
    app_close_channel(0);
    app_open_channel(0, 3, kPtime);
    app_voice_mode(0, 1);
    rtp_sockaddr a = rtp_addr_make(loopback(), kPort);
    r = rtp_manager_command(RTP_CMD_START, 0, reinterpret_cast<const uint32_t*>(a.b),
                            reinterpret_cast<const uint32_t*>(a.b), kPtime, 0x11, 0);
  });
  sim::advance_ms(200);
  return r == 1;
}

void call_off() {
  if (!get_rtp_status()) return;
  run([] { rtp_manager_command(RTP_CMD_STOP, 0, nullptr, nullptr, kPtime, 0x11, 3); });
}

}  // namespace

// Host CPU time of one simulated second of the call.
static void BM_CallSecond(benchmark::State& state) {
  if (!call_on()) {
    state.SkipWithError("the call did not start");
    return;
  }
  uint32_t before = sim::dsp_speaker_stats(0).packets;
  for (auto _ : state) sim::advance_ms(1000);
  uint32_t heard = sim::dsp_speaker_stats(0).packets - before;
  state.counters["packets_per_s"] = benchmark::Counter(double(heard) / double(state.iterations()));
}
BENCHMARK(BM_CallSecond)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The same simulated second with the telephone idle.
static void BM_CallSecond_Baseline(benchmark::State& state) {
  if (!booted()) {
    state.SkipWithError("the DSP did not boot");
    return;
  }
  call_off();
  for (auto _ : state) sim::advance_ms(1000);
}
BENCHMARK(BM_CallSecond_Baseline)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Simulated time from the microphone FIFO to the speaker FIFO of one packet.
static void BM_MicToSpeaker(benchmark::State& state) {
  if (!call_on()) {
    state.SkipWithError("the call did not start");
    return;
  }
  for (auto _ : state) {
    sim::DspMicStats m0 = sim::dsp_mic_stats(0);
    // step to the next packet time, then until its packet is heard
    uint64_t made = 0;
    for (int i = 0; i < 100 && sim::dsp_mic_stats(0).packets == m0.packets; ++i) sim::advance_ms(1);
    made = sim::now_ns();
    uint16_t want = sim::dsp_mic_stats(0).last_seq, seq = 0;
    for (int i = 0; i < 100; ++i) {
      sim::dsp_speaker_last_at(0, &seq);
      if (seq == want) break;
      sim::advance_ms(1);
    }
    uint64_t heard = sim::dsp_speaker_last_at(0, &seq);
    state.SetIterationTime(heard > made ? double(heard - made) / 1e9 : 1e-9);
  }
}
BENCHMARK(BM_MicToSpeaker)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// The packet time the delay stands against.
static void BM_MicToSpeaker_Baseline(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(kPtime / 1000.0);
}
BENCHMARK(BM_MicToSpeaker_Baseline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// One PCMU packet of 20 ms protected with the telephone's sending session
// and sent, as the sending task does.
static std::vector<uint8_t> packet(uint16_t seq) {
  std::vector<uint8_t> p(172 + 16, 0x55);
  p[0] = 0x80;
  p[1] = 0;
  p[2] = uint8_t(seq >> 8);
  p[3] = uint8_t(seq);
  p[8] = 0x12;
  return p;
}

static int sink_socket(sockaddr_in* to) {
  int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = loopback();
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t l = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &l);
  *to = a;
  return s;
}

static void BM_SrtpPacketOut(benchmark::State& state) {
  srtp_init();
  uint8_t key[64] = {};
  for (int i = 0; i < 30; ++i) key[i] = uint8_t(0x21 + 13 * i);
  srtp_policy_t pol{};
  srtp_crypto_policy_set_rtp_default(&pol.rtp);
  srtp_crypto_policy_set_rtcp_default(&pol.rtcp);
  pol.ssrc.type = ssrc_any_outbound;
  pol.key = key;
  pol.window_size = 128;
  srtp_t saved_tx = g_tx_session;
  uint32_t saved_start = g_srtp_start;
  SEM_ID saved_sem = g_semMutex_tx;
  if (srtp_create(&g_tx_session, &pol) != srtp_err_status_ok) {
    state.SkipWithError("srtp_create");
    return;
  }
  if (!g_semMutex_tx) g_semMutex_tx = semBCreate(SEM_Q_PRIORITY, SEM_FULL);
  g_srtp_start = 1;
  sockaddr_in to{};
  int sink = sink_socket(&to);
  int out = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  uint16_t seq = 1;
  for (auto _ : state) {
    std::vector<uint8_t> p = packet(seq++);
    int n = 172;
    if (srtp_protect_tx(p.data(), &n) != 0) {
      state.SkipWithError("protect failed");
      break;
    }
    ::sendto(out, p.data(), size_t(n), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    uint8_t drain[256];
    ::recv(sink, drain, sizeof drain, MSG_DONTWAIT);
  }
  srtp_dealloc(g_tx_session);
  g_tx_session = saved_tx;
  g_srtp_start = saved_start;
  if (!saved_sem) {
    semDelete(g_semMutex_tx);
    g_semMutex_tx = nullptr;
  }
  ::close(out);
  ::close(sink);
}
BENCHMARK(BM_SrtpPacketOut);

static void BM_SrtpPacketOut_Baseline(benchmark::State& state) {
  sockaddr_in to{};
  int sink = sink_socket(&to);
  int out = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  uint16_t seq = 1;
  for (auto _ : state) {
    std::vector<uint8_t> p = packet(seq++);
    ::sendto(out, p.data(), 172, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    uint8_t drain[256];
    ::recv(sink, drain, sizeof drain, MSG_DONTWAIT);
  }
  ::close(out);
  ::close(sink);
}
BENCHMARK(BM_SrtpPacketOut_Baseline);
