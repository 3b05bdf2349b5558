// A dial key pressed on the board's matrix until its key tone starts on the
// synthesizer, in real time: the keypad scan with its debounce, MAIN, the
// call manager's queue and key handling, the sound API loading nothing (the
// key samples are in memory) and the ring-tone player setting up the
// middleware and starting the chip's sequencer. The baseline is the key
// road's own delay, from the same press to the moment MAIN posts the key to
// the call manager's queue, so the ratio shows what the sound adds.
#include "key_bench_phone.h"
#include "cm/xol-pm-api/xol_pm_sound.h"
#include "sim/synth.h"
#include "sim/volume.h"

namespace {
using namespace key_bench;

// The build's fresh /configs tree (tools/soundgen writes its sounds there):
// beside the bench folder of the build.
std::string seed_dir() {
  char exe[4096];
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "configs-seed";
  std::string p(exe, (size_t)n);
  p = p.substr(0, p.rfind('/'));  // .../bench
  return p.substr(0, p.rfind('/')) + "/configs-seed";
}

// Waits for a key tone to start on the synthesizer (the play log grows);
// the time it was seen, or 0 after two seconds.
int64_t wait_key_tone() {
  int64_t until = now_ns() + 2000000000LL;
  while (now_ns() < until) {
    if (!sim::synth::play_log().empty()) return now_ns();
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  return 0;
}

bool press(int64_t* pressed, int64_t* posted, int64_t* arrived) {
  sim::synth::clear_play_log();
  return one_press(pressed, posted, arrived, wait_key_tone);
}

// /configs with the seed's key-tone samples
bool mount_configs(const std::string& dir) {
  std::string configs = dir + "/configs";
  std::string cp = "mkdir -p '" + configs + "' && cp -r '" + seed_dir() + "/sound_key' '" + configs + "/'";
  if (std::system(cp.c_str()) != 0) return false;
  return sim::volume_mount_host_dir(configs) != nullptr;
}

bool start_sound() {
  pm_sound_start();
  pm_keytone_set(0, 15, 1);  // the piano set: each digit its own sample
  pm_keytone_enable();
  // one untimed press: the player's first start waits ten ticks
  int64_t a, b, c;
  press(&a, &b, &c);
  return c != 0;
}

bool start_telephone() {
  static bool started = false, ok = false;
  if (started) return ok;
  started = true;
  ok = start("keytone", "127.0.0.94", "127.0.0.95", mount_configs, start_sound);
  return ok;
}

void bench(benchmark::State& state, bool whole_road) {
  run(state, whole_road, start_telephone(), "the telephone did not start (is 127.0.0.94:6000 free?)", press,
      "no key tone for the key within 2 s");
}

void BM_KeyToKeyTone(benchmark::State& state) { bench(state, true); }
BENCHMARK(BM_KeyToKeyTone)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

// The key road alone: press to MAIN's post into the call manager's queue.
void BM_KeyToKeyTone_Baseline(benchmark::State& state) { bench(state, false); }
BENCHMARK(BM_KeyToKeyTone_Baseline)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace
