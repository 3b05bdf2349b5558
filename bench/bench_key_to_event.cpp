// A dial key pressed on the board's matrix until its EVENT_DATA (4, digit)
// datagram reaches the PBX's socket on loopback, in real time: the keypad
// scan with its debounce, MAIN, the call manager's queue, the key machine
// and the send. The baseline is the key road's own delay, from the same
// press to the moment MAIN posts the key to the call manager's queue, so the
// ratio shows what the call manager adds to the road.
#include <poll.h>

#include "key_bench_phone.h"

namespace {
using namespace key_bench;

bool start_telephone() {
  static bool started = false, ok = false;
  if (started) return ok;
  started = true;
  ok = start("key", "127.0.0.92", "127.0.0.93", nullptr, nullptr);
  return ok;
}

// Waits for the EVENT_DATA of the digit 5; its arrival time, or 0.
int64_t wait_event_data() {
  for (;;) {
    pollfd p{g_pbx, POLLIN, 0};
    if (::poll(&p, 1, 2000) <= 0) return 0;
    uint8_t b[256];
    ssize_t n = ::recv(g_pbx, b, sizeof b, 0);
    if (n == 14 && b[11] == 0x00 && b[12] == 4 && b[13] == 5) return now_ns();
  }
}

bool press(int64_t* pressed, int64_t* posted, int64_t* arrived) {
  return one_press(pressed, posted, arrived, wait_event_data);
}

void bench(benchmark::State& state, bool whole_road) {
  run(state, whole_road, start_telephone(), "the telephone did not start (is 127.0.0.92:6000 free?)", press,
      "no EVENT_DATA for the key within 2 s");
}

void BM_KeyToEventData(benchmark::State& state) { bench(state, true); }
BENCHMARK(BM_KeyToEventData)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

// The key road alone: press to MAIN's post into the call manager's queue.
void BM_KeyToEventData_Baseline(benchmark::State& state) { bench(state, false); }
BENCHMARK(BM_KeyToEventData_Baseline)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace
