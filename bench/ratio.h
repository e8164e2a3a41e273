// Runs the registered benchmarks, then prints each benchmark's speed as a
// ratio to its physical reference (median of the repetitions).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kestrune::bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        medians_[r.run_name.function_name] = {r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Time of the reference divided by the time of the measured one: above 1
  // means faster than the reference.
  void printRatio(const std::string& measured, const std::string& reference, const char* what) const {
    const auto m = medians_.find(measured);
    const auto r = medians_.find(reference);
    if (m == medians_.end() || r == medians_.end() || m->second.first <= 0 || m->second.second <= 0) return;
    // CPU time too: on a busy machine the wall-clock ratio mostly measures the neighbours.
    std::printf("RATIO %s: %s / %s = %.3f (cpu time: %.3f)\n", what, measured.c_str(), reference.c_str(),
                r->second.first / m->second.first, r->second.second / m->second.second);
  }

 private:
  std::map<std::string, std::pair<double, double>> medians_;  // real, cpu
};

// main() body: runs everything and prints the ratios given as
// {measured, reference, description}.
struct RatioSpec {
  const char* measured;
  const char* reference;
  const char* what;
};
inline int runWithRatios(int argc, char** argv, const std::vector<RatioSpec>& ratios) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const auto& r : ratios) reporter.printRatio(r.measured, r.reference, r.what);
  benchmark::Shutdown();
  return 0;
}

}  // namespace kestrune::bench
