// Draws a fixed battery of frames through every renderer of the table and
// prints one line per case: the case and a hash of every byte of the output
// (row padding included). Built for Linux and for Windows, the two programs
// must print the same lines; the test command compares them.
//
// Each case renders on a thread of its own, so the per-thread pseudo-random
// sequence Wind and CrossZoom draw from starts afresh at every case on both
// platforms. The packed CrossZoom above its parallel threshold draws its
// jitter on the worker threads, in whatever order they take the pixels: it
// is drawn with one worker, the case's own thread, and marked "one worker".
// The WebAssembly module prints the same lines (tests/wasm/hashes.mjs).
#include <cinttypes>
#include <cstdio>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>

#include "tests/support/frames.h"
#include "tests/support/plugin.h"
#include "transitions/cross_zoom.h"

namespace erasefx::testing {
namespace {

struct Geometry {
  int32_t width, height;
  int32_t strideY = 0, strideU = 0, strideV = 0;  // planar; 0 is the minimum
  int32_t reportedStride = 0;                     // packed; 0 is 4 x width
};

const Geometry kGeometries[] = {
    {1, 1},     {2, 1},
    {1, 2},     {2, 2},
    {3, 3},     {7, 5},
    {16, 16},   {31, 32},
    {100, 75},  {33, 17, 40, 24, 20, 33 * 4 + 12},  // padded rows
    {352, 288}, {720, 576},
    {10001, 1}, {1, 1001},
};

constexpr double kDuration = 40.0;
// Labelled here, not printed: the two runtimes spell some doubles
// differently.
struct Position {
  double value;
  const char* label;
};
const Position kPositions[] = {
    {-4000.0, "-4000"}, {-40.0, "-40"},
    {-5.0, "-5"},       {0.0, "0"},
    {0.25, "0.25"},     {1.0, "1"},
    {13.7, "13.7"},     {20.0, "20"},
    {26.5, "26.5"},     {39.0, "39"},
    {40.0, "40"},       {47.0, "47"},
    {400.0, "400"},     {std::numeric_limits<double>::quiet_NaN(), "nan"},
};

// Other durations, at positions before, inside and after each.
struct Timing {
  double duration;
  double position;
  const char* label;
};
const Timing kTimings[] = {
    {0.1, -0.05, "0.1 position -0.05"}, {0.1, 0.03, "0.1 position 0.03"},
    {0.1, 0.05, "0.1 position 0.05"},   {0.1, 0.1, "0.1 position 0.1"},
    {0.1, 0.15, "0.1 position 0.15"},   {1.0, -0.5, "1 position -0.5"},
    {1.0, 0.3, "1 position 0.3"},       {1.0, 1.0, "1 position 1"},
    {1.0, 1.5, "1 position 1.5"},       {100.0, -20.0, "100 position -20"},
    {100.0, 37.5, "100 position 37.5"}, {100.0, 100.0, "100 position 100"},
    {100.0, 150.0, "100 position 150"},
};
const Geometry kTimingGeometries[] = {{7, 5},
                                      {100, 75},
                                      {33, 17, 40, 24, 20, 33 * 4 + 12}};

// Positions so far outside the range that the curves hand sin and cos
// arguments of 1e7 and more. There the runtimes' own functions differ in
// their last bits (one reduces the argument exactly, the other with the
// x87 unit's 66-bit pi), so these lines are printed apart, marked "far".
const Position kFarPositions[] = {{-1e9, "-1e9"}, {1e9, "1e9"}};

// 64-bit FNV-1a.
uint64_t Hash(const std::vector<uint8_t>& bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (uint8_t byte : bytes) {
    hash ^= byte;
    hash *= 1099511628211ull;
  }
  return hash;
}

uint64_t PlanarCase(int32_t index, const Geometry& g, double position,
                    double duration = kDuration) {
  PlanarBuffer out(g.width, g.height, g.strideY, g.strideU, g.strideV);
  PlanarBuffer from(g.width, g.height, g.strideY, g.strideU, g.strideV);
  PlanarBuffer to(g.width, g.height, g.strideY, g.strideU, g.strideV);
  out.FillPattern(3);
  from.FillPattern(1);
  to.FillPattern(2);
  const TransParams params = MakeParams(position, duration);
  PlanarRenderer(index)(out.frame(), from.frame(), to.frame(), &params);
  return Hash(out.AllBytes());
}

uint64_t PackedCase(int32_t index, const Geometry& g, double position,
                    double duration = kDuration) {
  PackedBuffer out(g.width, g.height, g.reportedStride);
  PackedBuffer from(g.width, g.height, g.reportedStride);
  PackedBuffer to(g.width, g.height, g.reportedStride);
  out.FillPattern(3);
  from.FillPattern(1);
  to.FillPattern(2);
  const TransParams params = MakeParams(position, duration);
  PackedRenderer(index)(out.handle(), from.handle(), to.handle(), &params);
  return Hash(out.Bytes());
}

bool JitterDrawnOnWorkers(int32_t index, const Geometry& g) {
  return index == kCrossZoom &&
         static_cast<int64_t>(g.width) * g.height > kCrossZoomParallelThreshold;
}

template <typename Case>
uint64_t OnFreshThread(Case&& run) {
  uint64_t hash = 0;
  std::thread([&] { hash = run(); }).join();
  return hash;
}

// The parallel-loop facility with a single worker: the loop body runs over
// the whole range on the thread that calls the loop.
template <typename Case>
uint64_t WithOneWorker(Case&& run) {
  const int threads = cv::getNumThreads();
  cv::setNumThreads(1);
  const uint64_t hash = OnFreshThread(run);
  cv::setNumThreads(threads);
  return hash;
}

// `what` is "position P" or "duration D position P".
template <typename Planar, typename Packed>
void PrintCase(const char* mark, int32_t index, const std::string& name,
               const Geometry& g, const char* what, Planar&& planarCase,
               Packed&& packedCase) {
  const uint64_t planar = OnFreshThread(planarCase);
  std::printf("%s%s planar %dx%d %s: %016" PRIx64 "\n", mark, name.c_str(), g.width,
              g.height, what, planar);
  const bool oneWorker = JitterDrawnOnWorkers(index, g);
  const uint64_t packed =
      oneWorker ? WithOneWorker(packedCase) : OnFreshThread(packedCase);
  std::printf("%s%s packed %dx%d %s%s: %016" PRIx64 "\n", mark, name.c_str(),
              g.width, g.height, what, oneWorker ? " one worker" : "", packed);
}

void PrintCase(const char* mark, int32_t index, const std::string& name,
               const Geometry& g, const Position& position) {
  const std::string what = std::string("position ") + position.label;
  PrintCase(
      mark, index, name, g, what.c_str(),
      [&] { return PlanarCase(index, g, position.value); },
      [&] { return PackedCase(index, g, position.value); });
}

void PrintTimingCase(int32_t index, const std::string& name, const Geometry& g,
                     const Timing& timing) {
  const std::string what = std::string("duration ") + timing.label;
  PrintCase(
      "", index, name, g, what.c_str(),
      [&] { return PlanarCase(index, g, timing.position, timing.duration); },
      [&] { return PackedCase(index, g, timing.position, timing.duration); });
}

int Main() {
  const LoadedPlugin& plugin = Plugin();
  if (plugin.getTransCount == nullptr || plugin.getTransInfo == nullptr) {
    std::fprintf(stderr, "cannot load the plug-in from %s\n", PluginPath().c_str());
    return 1;
  }
  const int32_t count = plugin.getTransCount();
  std::printf("transitions %d\n", count);
  for (int32_t index = 0; index < count; ++index) {
    const std::string name =
        RecordTestName(::testing::TestParamInfo<int32_t>(index, 0));
    for (const Geometry& g : kGeometries) {
      for (const Position& position : kPositions)
        PrintCase("", index, name, g, position);
      for (const Position& position : kFarPositions)
        PrintCase("far ", index, name, g, position);
    }
    for (const Geometry& g : kTimingGeometries)
      for (const Timing& timing : kTimings) PrintTimingCase(index, name, g, timing);
  }
  return 0;
}

}  // namespace
}  // namespace erasefx::testing

int main() { return erasefx::testing::Main(); }
