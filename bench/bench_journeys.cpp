// The journeys through the telephone's window, timed.
//
// BM_JourneysSuite runs every journey of the tests' program test_journeys one
// by one (each in a process of its own, as ctest runs them) and reports the
// suite's wall time; BM_Journey/<name> reports each journey's own wall time
// and its share of the suite (share_pct). The baseline beside the suite is
// the journey that only starts the telephone, lets it register and looks at
// its idle screen and menu (the fixed cost every journey pays). The journeys
// are a program of the test build: the benchmark runs <source>/build/tests/
// test_journeys (what `make test` builds), or the program that
// PHONE_JOURNEYS names; without it these rows are skipped with that message.
//
// BM_WindowClickToPicture: on this build's telephone with its window (the
// journeys' fixture, on an X server of its own and the manual clock), the
// time from a click on a key of the window (Menu, then Cancel, ...) until
// the window's picture has changed, against the baseline
// BM_WindowClickToPicture_Baseline: the window's own repaint of the
// unchanged frame (the window unmapped and mapped again) until its picture
// is whole again.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "journeys/journey.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// ---------------------------------------------------------------- the suite

// The journey every other one starts like: the registered telephone's idle
// screen and its menu.
const char* const kBaselineJourney = "Journey.TheRegisteredTelephoneShowsItsIdleScreen";

std::string journeys_program() {
  const char* p = std::getenv("PHONE_JOURNEYS");
  return p && *p ? p : std::string(PHONE_SOURCE_DIR) + "/build/tests/test_journeys";
}

std::string missing_program_text() {
  return "no journeys program at " + journeys_program() +
         ": build test_journeys in the test build (make test, or cmake --build build --target test_journeys)"
         " or set PHONE_JOURNEYS to it";
}

// The journeys the program has, "Suite.Name" each, in its order.
std::vector<std::string> list_journeys() {
  std::vector<std::string> names;
  if (::access(journeys_program().c_str(), X_OK) != 0) return names;
  FILE* p = ::popen((journeys_program() + " --gtest_list_tests 2>/dev/null").c_str(), "r");
  if (!p) return names;
  std::string suite;
  char line[512];
  while (std::fgets(line, sizeof line, p)) {
    std::string l(line);
    while (!l.empty() && (l.back() == '\n' || l.back() == ' ')) l.pop_back();
    size_t hash = l.find("  #");
    if (hash != std::string::npos) l = l.substr(0, hash);
    if (l.empty()) continue;
    if (l[0] != ' ') suite = l;   // "Suite."
    else if (!suite.empty()) names.push_back(suite + l.substr(l.find_first_not_of(' ')));
  }
  ::pclose(p);
  return names;
}

struct JourneyRun {
  double seconds = 0;
  bool passed = false;
};

// One journey in a process of its own; its output goes to a file under the
// temporary folder, kept when it failed.
JourneyRun run_journey(const std::string& name) {
  const char* tmp = std::getenv("TMPDIR");
  std::string log = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench-journey-" + name + ".log";
  std::string cmd = journeys_program() + " --gtest_filter=" + name + " >" + log + " 2>&1";
  auto t0 = Clock::now();
  int st = std::system(cmd.c_str());
  JourneyRun r;
  r.seconds = seconds_since(t0);
  r.passed = st != -1 && WIFEXITED(st) && WEXITSTATUS(st) == 0;
  if (r.passed) std::remove(log.c_str());
  else std::fprintf(stderr, "bench_journeys: %s failed; its output is in %s\n", name.c_str(), log.c_str());
  return r;
}

const std::vector<std::string>& journeys() {
  static const std::vector<std::string> names = list_journeys();
  return names;
}
std::map<std::string, JourneyRun>& runs() {
  static std::map<std::string, JourneyRun> r;
  return r;
}
double g_suite_seconds = 0;

void BM_JourneysSuite(benchmark::State& state) {
  if (journeys().empty()) return state.SkipWithError(missing_program_text().c_str());
  int passed = 0;
  for (auto _ : state) {
    double total = 0;
    for (const std::string& n : journeys()) {
      JourneyRun r = run_journey(n);
      runs()[n] = r;
      total += r.seconds;
      passed += r.passed;
    }
    g_suite_seconds = total;
    state.SetIterationTime(total);
  }
  state.counters["journeys"] = (double)journeys().size();
  state.counters["passed"] = passed;
}
BENCHMARK(BM_JourneysSuite)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_JourneysSuite_Baseline(benchmark::State& state) {
  if (journeys().empty()) return state.SkipWithError(missing_program_text().c_str());
  auto it = runs().find(kBaselineJourney);
  if (it == runs().end()) {
    std::string why = std::string("the journeys program has no ") + kBaselineJourney;
    return state.SkipWithError(why.c_str());
  }
  for (auto _ : state) state.SetIterationTime(it->second.seconds);
}
BENCHMARK(BM_JourneysSuite_Baseline)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// Each journey's row: its wall time in the suite's run and its share.
void journey_row(benchmark::State& state, const std::string& name) {
  auto it = runs().find(name);
  if (it == runs().end()) return state.SkipWithError("the suite did not run it");
  for (auto _ : state) state.SetIterationTime(it->second.seconds);
  state.counters["share_pct"] = g_suite_seconds > 0 ? 100.0 * it->second.seconds / g_suite_seconds : 0;
  state.counters["passed"] = it->second.passed;
}

// Rows for the journeys, after the suite's (registered in this order).
const bool g_rows = [] {
  for (const std::string& n : journeys())
    benchmark::RegisterBenchmark(("BM_Journey/" + n).c_str(), journey_row, n)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
  return true;
}();

// ---------------------------------------------------------------- the window

// The journeys' fixture outside a test: the telephone of this build with its
// window, registered with the PBX simulator, on the manual clock.
class WindowWorld : public Journey {
 public:
  void TestBody() override {}
  bool start() {
    JourneyOptions o;
    o.limit_s = 3600;
    if (!begin(o)) return false;
    pbx().date("2026-03-02 09:00:00");
    pbx().sync();
    advance(2000);
    std::string found;
    FILE* p = ::popen(("DISPLAY=" + display_ + " xdotool search --name 'Desk telephone - " + state_dir() + "' 2>/dev/null")
                          .c_str(),
                      "r");
    char line[64];
    if (p && std::fgets(line, sizeof line, p)) found = line;
    if (p) ::pclose(p);
    window_ = std::strtoul(found.c_str(), nullptr, 10);
    return window_ != 0;
  }
  void stop() { TearDown(); }
  using Journey::advance;
  using Journey::click;
  using Journey::window_picture;
  // Unmaps and maps the window again: X forgets its contents and the
  // window repaints the frame it has.
  bool remap() {
    std::string w = std::to_string(window_);
    return std::system(("DISPLAY=" + display_ + " xdotool windowunmap --sync " + w + " windowmap --sync " + w +
                        " >/dev/null 2>&1")
                           .c_str()) == 0;
  }

 private:
  unsigned long window_ = 0;
};

WindowWorld* window_world(std::string* why) {
  static std::unique_ptr<WindowWorld> w;
  static bool tried = false;
  if (!tried) {
    tried = true;
    w = std::make_unique<WindowWorld>();
    if (!w->start()) {
      w->stop();
      w.reset();
    } else {
      std::atexit([] {
        if (w) w->stop();
        w.reset();
      });
    }
  }
  if (!w) *why = "the telephone with its window did not start (Xvfb, xdotool and xwd: tools/deps/window.txt)";
  return w.get();
}

void BM_WindowClickToPicture(benchmark::State& state) {
  std::string why;
  WindowWorld* w = window_world(&why);
  if (!w) return state.SkipWithError(why.c_str());
  const char* const keys[] = {"Menu", "Cancel"};
  int which = 0;
  long pictures = 0;
  for (auto _ : state) {
    Picture before = w->window_picture();
    auto t0 = Clock::now();
    w->click(keys[which], 100);
    which ^= 1;
    int waits = 0;
    while (++pictures, w->window_picture().rgb == before.rgb && waits++ < 50) w->advance(100);
    if (waits > 50) return state.SkipWithError("the window's picture did not change after a click");
    state.SetIterationTime(seconds_since(t0));
  }
  // pictures taken per click until the changed one
  state.counters["pictures"] = double(pictures) / double(state.iterations());
}
BENCHMARK(BM_WindowClickToPicture)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_WindowClickToPicture_Baseline(benchmark::State& state) {
  std::string why;
  WindowWorld* w = window_world(&why);
  if (!w) return state.SkipWithError(why.c_str());
  Picture whole = w->window_picture();
  long pictures = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    if (!w->remap()) return state.SkipWithError("xdotool could not map the window again");
    int waits = 0;
    while (++pictures, w->window_picture().rgb != whole.rgb && waits++ < 500) {
    }
    if (waits > 500) return state.SkipWithError("the window did not repaint its unchanged frame");
    state.SetIterationTime(seconds_since(t0));
  }
  state.counters["pictures"] = double(pictures) / double(state.iterations());
}
BENCHMARK(BM_WindowClickToPicture_Baseline)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
