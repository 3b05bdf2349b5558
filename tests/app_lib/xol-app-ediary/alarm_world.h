// The alarm engine's world: a fresh /configs volume, the manual clock with
// the wall clock set to a chosen local time, and a task running a select
// loop in which the test runs its calls (the engine's timer lives in the
// loop of the task that arms it). Every ring of a class callback is logged
// with the wall-clock second it came at.
#pragma once
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app_lib/xol-app-ediary/q_app_alarm.h"
#include "common/common-qlib/core/q_sel.h"
#include "sal/sal-sal/sal-common/q_os_time.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "sim/sim.h"
#include "support/configs_fixture.h"
#include "vxworks.h"

namespace alarm_world {

struct Ring {
  uint32_t wall;  // seconds of the wall clock
  int slot;
  bool operator==(const Ring& o) const { return wall == o.wall && slot == o.slot; }
};
inline std::ostream& operator<<(std::ostream& os, const Ring& r) {
  time_t t = time_t(r.wall);
  tm u{};
  gmtime_r(&t, &u);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &u);
  return os << "{slot " << r.slot << " at " << buf << "}";
}

inline std::mutex g_mx;
inline std::vector<Ring> g_rings;
inline void record_ring(tagALARMINFO* copy) {
  std::lock_guard<std::mutex> lk(g_mx);
  g_rings.push_back(Ring{q_os_time(), int(copy->index)});
}

// Seconds of a date and time of the target's clock (UTC on this target).
inline uint32_t wall_of(int y, int mo, int d, int h, int mi, int s) {
  tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  return uint32_t(timegm(&t));
}

inline void set_wall(uint32_t seconds, int32_t ns = 0) {
  QTimespec ts{};
  ts.tv_sec = seconds;
  ts.tv_nsec = ns;
  q_os_clock_set_time(&ts);
}

inline tagALARMINFO slot_record(int slot, const char* label, tagALARMTIME t, int date_mode) {
  tagALARMINFO r{};
  r.index = uint32_t(slot);
  std::strncpy(r.label, label, sizeof r.label - 1);
  r.time = t;
  r.date_mode = date_mode;
  r.ring = 1;
  return r;
}

class AlarmWorld : public FreshConfigsTest {
 protected:
  void SetUp() override {
    FreshConfigsTest::SetUp();
    sysClkRateSet(1000);
    // the host's zone keeps daylight saving; the engine must not follow it
    setenv("TZ", "America/New_York", 1);
    tzset();
    {
      std::lock_guard<std::mutex> lk(g_mx);
      g_rings.clear();
    }
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t l = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &l);
    ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    self = this;
    spawn_fn("tAppTest", [this] {
      q_sel_create();
      q_sel_register(fd_, Q_IO_READ, &AlarmWorld::serve, nullptr);
      while (!stop_) q_sel_run(-1);
    });
    settle();
  }
  void TearDown() override {
    in_loop([] { znAlarmReset(); });
    stop_ = true;
    poke();
    settle();
    FreshConfigsTest::TearDown();
    ::close(fd_);
    unsetenv("TZ");
    tzset();
  }
  // Runs fn in the loop's task and waits for it.
  void in_loop(std::function<void()> fn) {
    {
      std::lock_guard<std::mutex> lk(q_mx_);
      queue_.push_back(std::move(fn));
    }
    poke();
    settle();
    std::lock_guard<std::mutex> lk(q_mx_);
    ASSERT_TRUE(queue_.empty()) << "the loop did not run the call";
  }
  // A telephone with no alarm store yet and nothing rung.
  void forget_all() {
    in_loop([] { znAlarmReset(); });
    std::remove(host_path("kv-alarm.dat").c_str());
    std::remove(host_path("kv-alarm.bak").c_str());
    std::lock_guard<std::mutex> lk(g_mx);
    g_rings.clear();
  }
  // The engine started as the telephone starts it, every class answered.
  void start_engine() {
    in_loop([] {
      q_app_lib_init();
      for (int c = 0; c < 4; ++c) znAlarmResCB(c, record_ring, ZN_ALARM_RECORD_SIZE);
      znAlarmRefresh();
    });
  }
  void add(const tagALARMINFO& r) {
    in_loop([r] {
      tagALARMINFO copy = r;
      EXPECT_EQ(znAlarmRegister(&copy), 1) << copy.index;
    });
  }
  std::vector<Ring> rings() {
    std::lock_guard<std::mutex> lk(g_mx);
    return g_rings;
  }
  // Moves the clock on, a minute at a time.
  void run_for_s(uint64_t seconds) {
    while (seconds >= 60) {
      advance_ms(60000);
      seconds -= 60;
    }
    if (seconds) advance_ms(seconds * 1000);
  }

 private:
  static int serve(int fd, int, int, void*) {
    char buf[16];
    q_vxworks_pipe_receive(fd, buf, sizeof buf);
    for (;;) {
      std::function<void()> fn;
      {
        std::lock_guard<std::mutex> lk(self->q_mx_);
        if (self->queue_.empty()) break;
        fn = std::move(self->queue_.front());
      }
      fn();
      std::lock_guard<std::mutex> lk(self->q_mx_);
      self->queue_.pop_front();
    }
    return 0;
  }
  void poke() { (void)!::send(fd_, "x", 1, 0); }
  static inline AlarmWorld* self = nullptr;
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::mutex q_mx_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace alarm_world
