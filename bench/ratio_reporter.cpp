/*
 * Adds ratio counters to benchmark results by comparing each renderer with baselines timed earlier
 * in the same run. Annotate looks up each run's CaseInfo, stores baseline and serial times in
 * seconds_, and divides later runs by them.
 */
#include "bench/ratio_reporter.h"

namespace erasefx::bench {

namespace {

int parallelThreads = 1;

using Run = benchmark::BenchmarkReporter::Run;

double SecondsPerFrame(const Run& run) {
  // The adjusted time is per iteration in the run's own unit; 5 ms divided by 1000 gives 0.005 s.
  return run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
}

// Ratios are meaningful for single runs and for the minimum, mean and
// median of repetitions, not for a spread.
bool IsTime(const Run& run) {
  if (run.error_occurred) return false;
  if (run.run_type == Run::RT_Iteration) return true;
  return run.aggregate_name == "min" || run.aggregate_name == "mean" ||
         run.aggregate_name == "median";
}

}  // namespace

std::map<std::string, CaseInfo>& CaseRegistry() {
  static std::map<std::string, CaseInfo> registry;
  return registry;
}

void SetParallelThreads(int threads) { parallelThreads = threads; }

// seconds_ persists between calls, so baselines must be reported before renderers and a serial
// case before its parallel twin; otherwise the counter is left out.
std::vector<Run> RatioAnnotator::Annotate(const std::vector<Run>& runs) {
  std::vector<Run> annotated = runs;
  for (Run& run : annotated) {
    const auto found = CaseRegistry().find(run.run_name.function_name);
    if (found == CaseRegistry().end() || !IsTime(run)) continue;
    const CaseInfo& info = found->second;
    const double seconds = SecondsPerFrame(run);
    // Empty for single runs; as part of the key it makes a minimum divide by a minimum, not by a
    // mean.
    const std::string& aggregate = run.aggregate_name;
    switch (info.kind) {
      case CaseKind::kBaselineTwoReadsOneWrite:
        seconds_["2r1w" + info.baselineKey + aggregate] = seconds;
        // Moves on to the next run, so baselines get no ratios, whereas break leads to the code
        // after the switch.
        continue;
      case CaseKind::kBaselineCopy:
        seconds_["copy" + info.baselineKey + aggregate] = seconds;
        continue;
      case CaseKind::kRendererSerial:
        seconds_["serial" + info.pairKey + aggregate] = seconds;
        break;
      case CaseKind::kRenderer: {
        const auto serial = seconds_.find("serial" + info.pairKey + aggregate);
        if (serial != seconds_.end() && seconds > 0) {
          run.counters["speedup"] = serial->second / seconds;
          run.counters["threads"] = parallelThreads;
        }
        break;
      }
    }
    const auto twoReads = seconds_.find("2r1w" + info.baselineKey + aggregate);
    const auto copy = seconds_.find("copy" + info.baselineKey + aggregate);
    if (twoReads != seconds_.end())
      run.counters["x_2r1w"] = seconds / twoReads->second;
    if (copy != seconds_.end()) run.counters["x_copy"] = seconds / copy->second;
    // For example, 2 ms at 1920x1080 is 2000000 ns over 2073600 pixels, about 0.96.
    run.counters["ns_per_pixel"] = seconds * 1e9 / info.pixels;
  }
  return annotated;
}

}  // namespace erasefx::bench
