// The alarm engine on the /configs volume of the flash: the re-arming scan
// of its 133 slots against a bare scan of the same records, and the block
// delete of the 120 schedules (records cleared, the store saved once by
// the store-file scheme) against clearing the same bytes and writing them
// with bare file writes, all in one run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "app_lib/xol-app-ediary/q_app_alarm.h"
#include "bsp/flash/flash_lock.h"
#include "bsp/flash/sys_env.h"
#include "pform/application/ffs/ffs.h"
#include "pform/application/ffs/ffs_volume.h"
#include "sim/flash.h"
#include "sim/sim.h"
#include "vx_fs.h"

namespace {

// A fresh flash whose /configs the firmware has mounted, with the alarm
// store open and every slot used.
struct Volume {
  std::string dir, path;
  Volume() {
    char tmpl[] = "/tmp/bench-alarm-XXXXXX";
    dir = ::mkdtemp(tmpl) ? tmpl : "/tmp";
    path = dir + "/flash.bin";
    sim::kernel_reset();
    sim::flash_set_busy_polls(1, 1);
    sim::flash_open(path);
    sys_initenv();
    ffs_init();
    flash_lock_create();
    init_ffs0();
    q_app_alarm_fs_open();
  }
  ~Volume() {
    znAlarmReset();
    sim::kernel_reset();
    sim::flash_close();
    ::unlink(path.c_str());
    ::rmdir(dir.c_str());
  }
};

// The records as they lie in the store: every slot used, at times spread
// over the day, daily.
std::vector<tagALARMINFO> records() {
  std::vector<tagALARMINFO> out;
  for (int s = 0; s < ZN_ALARM_MAX_NUM; ++s) {
    tagALARMINFO r{};
    r.index = uint32_t(s);
    std::strcpy(r.label, "slot");
    r.time = tagALARMTIME{2009, 3, 5, (s * 7) % 24, (s * 13) % 60};
    out.push_back(r);
  }
  return out;
}

void BM_RearmScan(benchmark::State& state) {
  Volume v;
  sim::ConsoleCapture quiet;
  for (tagALARMINFO r : records()) znAlarmRegister(&r);
  for (auto _ : state) {
    int minutes = 0;
    benchmark::DoNotOptimize(znAlarmGetNear(&minutes));
    benchmark::DoNotOptimize(minutes);
  }
}
BENCHMARK(BM_RearmScan)->Unit(benchmark::kMicrosecond);

// The reference: the nearest of the same records by a plain loop.
void BM_RearmScan_Baseline(benchmark::State& state) {
  std::vector<tagALARMINFO> recs = records();
  const int now = 12 * 60;
  for (auto _ : state) {
    int best = -1, best_t = 0;
    for (int i = 0; i < ZN_ALARM_MAX_NUM; ++i) {
      const tagALARMINFO& r = recs[size_t(i)];
      if (r.label[0] == 0 || r.date_mode == -1) continue;
      int t = r.time.hour * 60 + r.time.minute;
      if (t >= now && (best < 0 || t <= best_t)) best = i, best_t = t;
    }
    benchmark::DoNotOptimize(best);
  }
}
BENCHMARK(BM_RearmScan_Baseline)->Unit(benchmark::kMicrosecond);

void BM_BlockDelete(benchmark::State& state) {
  Volume v;
  sim::ConsoleCapture quiet;
  for (auto _ : state)
    benchmark::DoNotOptimize(znAlarm_Block_Delete(ZN_ALARM_SCHEDULE_FIRST, ZN_ALARM_MORNING_SLOT,
                                                  ZN_ALARM_CLASS_SCHEDULE));
  state.SetBytesProcessed(state.iterations() * (8 + ZN_ALARM_BODY_SIZE));
}
BENCHMARK(BM_BlockDelete)->Unit(benchmark::kMillisecond);

// The same bytes cleared and written whole by bare file writes.
void BM_BlockDelete_Baseline(benchmark::State& state) {
  Volume v;
  std::vector<char> file(8 + ZN_ALARM_BODY_SIZE, 'a');
  for (auto _ : state) {
    std::memset(file.data() + 8 + ZN_ALARM_SCHEDULE_FIRST * ZN_ALARM_RECORD_SIZE, 0,
                size_t(120 * ZN_ALARM_RECORD_SIZE));
    int fd = vx::open("/configs/bare-alarm.dat", vx::VX_O_WRONLY | vx::VX_O_CREAT | vx::VX_O_SYNC, 0600);
    vx::write(fd, file.data(), file.size());
    vx::fs_close(fd);
  }
  state.SetBytesProcessed(state.iterations() * (8 + ZN_ALARM_BODY_SIZE));
}
BENCHMARK(BM_BlockDelete_Baseline)->Unit(benchmark::kMillisecond);

}  // namespace
