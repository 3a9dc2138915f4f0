// Reporters that put every renderer's time beside the baselines of the
// same run: each renderer case gets its time as a multiple of the
// two-reads-one-write baseline and of the one-frame copy at its format and
// geometry, its cost per pixel, and, for a parallel path, its speed-up over
// the serial path of the same case.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace erasefx::bench {

enum class CaseKind {
  kBaselineTwoReadsOneWrite,
  kBaselineCopy,
  kRenderer,        // as a host calls it, the library's default threads
  kRendererSerial,  // the same call with the parallel loop held to one thread
};

struct CaseInfo {
  CaseKind kind;
  std::string baselineKey;  // format and geometry
  std::string pairKey;      // renderer, format, geometry, position
  double pixels;
};

// Every registered case by its benchmark name.
std::map<std::string, CaseInfo>& CaseRegistry();

// The default worker thread count of the parallel loop, set before the run.
void SetParallelThreads(int threads);

// Works out the derived figures of a group of runs; one per reporter, since
// each reporter sees every run once.
class RatioAnnotator {
 public:
  std::vector<benchmark::BenchmarkReporter::Run> Annotate(
      const std::vector<benchmark::BenchmarkReporter::Run>& runs);

 private:
  std::map<std::string, double> seconds_;  // by kind + key + aggregate
};

template <class Base>
class RatioReporter : public Base {
 public:
  using Base::Base;
  void ReportRuns(
      const std::vector<benchmark::BenchmarkReporter::Run>& runs) override {
    Base::ReportRuns(annotator_.Annotate(runs));
  }

 private:
  RatioAnnotator annotator_;
};

}  // namespace erasefx::bench
