// The main of every benchmark program: runs the benchmarks, then prints for
// each benchmark "X" that has a baseline "X_Baseline" (same arguments) the
// ratio of their times, so each figure stands beside its baseline of the run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-48s %14s %14s %8s\n", "benchmark", "time", "baseline", "ratio");
    for (const auto& [name, t] : times_) {
      std::string base = name;
      size_t slash = name.find('/');
      std::string head = slash == std::string::npos ? name : name.substr(0, slash);
      std::string tail = slash == std::string::npos ? "" : name.substr(slash);
      if (head.size() > 9 && head.compare(head.size() - 9, 9, "_Baseline") == 0) continue;
      auto it = times_.find(head + "_Baseline" + tail);
      if (it == times_.end() || it->second <= 0) continue;
      std::printf("%-48s %14.1f %14.1f %7.2fx\n", name.c_str(), t, it->second, t / it->second);
    }
  }
 private:
  std::map<std::string, double> times_;
};
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
