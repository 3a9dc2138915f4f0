// Every renderer against its plain reference on random calls, at every SIMD
// level the processor has: random sizes from 1 x 1 to a few hundred pixels,
// odd and even, on both sides of the parallel thresholds; padded strides
// where the renderer allows them; positions inside and outside
// [0, duration]; durations from 0.1 to 100; random contents and the extremes
// 0 and 255. Every output byte, padding included, must equal the reference's.
//
// The rows come from transitions/transitions.def: each transition's planar
// and packed renderer at each level, named
// <Symbol>/Sweep.EveryByteMatchesTheReference/<Planar|Packed>_<level>, so
// --gtest_filter='Push/*' runs one transition. The renderers are this
// program's own copy of the table, which the level setter reaches.
//
// The sweep is reproducible: case k of every renderer at every level uses
// seed kBaseSeed + k. ERASEFX_SWEEP_CASES sets the number of cases per
// renderer at the best level, for a longer run; every lower level runs the
// first quarter of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "plugin/trans_info.h"
#include "tests/reference/references.h"
#include "tests/support/frames.h"
#include "tests/support/plugin.h"
#include "tests/support/simd_levels.h"
#include "transitions/transition_headers.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define ERASEFX_SWEEP_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ERASEFX_SWEEP_SANITIZED 1
#endif

namespace erasefx::testing {
namespace {

using reference::RuntimeGenerator;

constexpr uint32_t kBaseSeed = 20261223;
#ifdef ERASEFX_SWEEP_SANITIZED
constexpr int32_t kDefaultCases = 200;
#else
constexpr int32_t kDefaultCases = 800;
#endif

// The cases per renderer at the processor's best level.
int32_t SweepCases() {
  if (const char* text = std::getenv("ERASEFX_SWEEP_CASES")) {
    const long cases = std::strtol(text, nullptr, 10);
    if (cases > 0) return static_cast<int32_t>(std::min(cases, 10000000L));
  }
  return kDefaultCases;
}

// The cases per renderer at `level`: a lower level runs the same code
// around its kernels, so the first quarter of the cases holds its vector
// paths to the reference.
int32_t CasesAt(SimdLevel level) {
  if (level == AvailableSimdLevels().back()) return SweepCases();
  return std::max(1, SweepCases() / 4);
}

using PlanarReference =
    std::function<void(YuvFrame*, const YuvFrame*, const YuvFrame*,
                       const TransParams*, RuntimeGenerator*)>;
using PackedReference = std::function<void(ImageHandle, ImageHandle, ImageHandle,
                                           const TransParams*, RuntimeGenerator*)>;

// The two shapes of reference, called alike: one of a transition that draws
// from the generator is handed it; the others have no use for it.
PlanarReference Calling(void (*reference)(YuvFrame*, const YuvFrame*,
                                          const YuvFrame*, const TransParams*)) {
  return [reference](YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                     const TransParams* params,
                     RuntimeGenerator*) { reference(out, from, to, params); };
}

PlanarReference Calling(void (*reference)(YuvFrame*, const YuvFrame*,
                                          const YuvFrame*, const TransParams*,
                                          RuntimeGenerator*)) {
  return reference;
}

PackedReference Calling(void (*reference)(ImageHandle, ImageHandle, ImageHandle,
                                          const TransParams*)) {
  return [reference](ImageHandle out, ImageHandle from, ImageHandle to,
                     const TransParams* params,
                     RuntimeGenerator*) { reference(out, from, to, params); };
}

PackedReference Calling(void (*reference)(ImageHandle, ImageHandle, ImageHandle,
                                          const TransParams*, RuntimeGenerator*)) {
  return reference;
}

// How a renderer's calls are set up beyond its frames.
struct Traits {
  // The pixel count above which the renderer changes path (0: none).
  int64_t threshold = 0;
  // The packed renderer steps its images by the reported bytes per row.
  bool paddedRows = false;
  // The planar renderer steps part of its V plane by the V stride, which may
  // then be longer than the U stride.
  bool ownVStride = false;
  // The renderer draws from the runtime generator: it runs on a fresh thread
  // (whose generator starts from state 1) with the parallel library held to
  // one worker, the caller's thread, so the draws follow pixel order.
  bool drawsRandom = false;
};

// The renderers that step by more of a frame's geometry than its width,
// which the list does not tell.
bool StepsPaddedRows(int32_t index) { return index == kLinearWipe; }
bool StepsOwnVStride(int32_t index) { return index == kRoll; }

// One renderer at one level, and its reference.
struct SweepEntry {
  std::string symbol;  // the transition's ("LinearWipe")
  int32_t index;
  PlanarReference planar;  // set for a planar renderer
  PackedReference packed;  // set for a packed renderer
  Traits traits;
  SimdLevel level = SimdLevel::kPlain;
  int32_t cases = 0;

  std::string Renderer() const { return symbol + (planar ? "Planar" : "Packed"); }
};

std::ostream& operator<<(std::ostream& os, const SweepEntry& entry) {
  return os << entry.Renderer() << " at " << SimdLevelName(entry.level);
}

// A transition's two renderers. Only the packed one goes parallel, above
// `packedThreshold` pixels (0: never).
std::vector<SweepEntry> TransitionRows(const char* symbol, int32_t index,
                                       PlanarReference planar,
                                       PackedReference packed,
                                       int64_t packedThreshold, bool drawsRandom) {
  Traits planarTraits;
  planarTraits.ownVStride = StepsOwnVStride(index);
  planarTraits.drawsRandom = drawsRandom;
  Traits packedTraits;
  packedTraits.threshold = packedThreshold;
  packedTraits.paddedRows = StepsPaddedRows(index);
  packedTraits.drawsRandom = drawsRandom;
  return {SweepEntry{symbol, index, std::move(planar), nullptr, planarTraits},
          SweepEntry{symbol, index, nullptr, std::move(packed), packedTraits}};
}

// Each renderer at every level the processor has, lowest first.
std::vector<SweepEntry> AtEveryLevel(const std::vector<SweepEntry>& renderers) {
  std::vector<SweepEntry> entries;
  for (const SimdLevel level : AvailableSimdLevels()) {
    for (SweepEntry entry : renderers) {
      entry.level = level;
      entry.cases = CasesAt(level);
      entries.push_back(std::move(entry));
    }
  }
  return entries;
}

std::string EntryTestName(const ::testing::TestParamInfo<SweepEntry>& info) {
  return std::string(info.param.planar ? "Planar_" : "Packed_") +
         SimdLevelName(info.param.level);
}

// A frame's contents: one byte everywhere, or a pattern from a seed.
struct Contents {
  bool uniform;
  uint32_t value;
};

// One random call.
struct SweepCase {
  uint32_t seed;
  int32_t width, height;
  int32_t padY = 0, padU = 0, padV = 0;  // planar row padding (V beyond U)
  int32_t padRow = 0;                    // packed row padding in bytes
  double position, duration;
  Contents from, to, out;
};

std::string Describe(const SweepEntry& entry, const SweepCase& c) {
  char text[320];
  std::snprintf(text, sizeof text,
                "%s at %s, seed %u: %d x %d, padding Y %d U %d V %d row %d, "
                "position %.17g of duration %.17g",
                entry.Renderer().c_str(), SimdLevelName(entry.level), c.seed,
                c.width, c.height, c.padY, c.padU, c.padV, c.padRow, c.position,
                c.duration);
  return text;
}

int32_t Uniform(std::mt19937& rng, int32_t lo, int32_t hi) {
  return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
}

double UniformReal(std::mt19937& rng, double lo, double hi) {
  return std::uniform_real_distribution<double>(lo, hi)(rng);
}

void ChooseSize(std::mt19937& rng, const SweepEntry& entry, SweepCase* c) {
  const int32_t kind = Uniform(rng, 0, 11);
  if (kind == 0) {
    c->width = Uniform(rng, 1, 4);
    c->height = Uniform(rng, 1, 4);
  } else if (kind <= 4) {
    c->width = Uniform(rng, 1, 64);
    c->height = Uniform(rng, 1, 64);
  } else if (kind <= 6) {
    // Wide enough for every width class of the rolls and folds.
    c->width = Uniform(rng, 65, 900);
    c->height = Uniform(rng, 1, std::max(1, 60000 / c->width));
  } else if (kind <= 9) {
    // A single row up to 20000 pixels wide, or a column up to 600 high: a
    // position that lands near a whole number by some thousands of pixels'
    // steps shows a precision fault that a short row hides.
    const bool row = Uniform(rng, 0, 1) == 0;
    const int32_t length = Uniform(rng, 1, row ? 20000 : 600);
    c->width = row ? length : 1;
    c->height = row ? 1 : length;
  } else if (entry.traits.threshold > 0) {
    // Pixel counts close to the path threshold, on either side of it.
    c->width = Uniform(rng, 1, 300);
    const int64_t target =
        entry.traits.threshold + Uniform(rng, -c->width, c->width);
    c->height = static_cast<int32_t>(std::max<int64_t>(1, target / c->width));
  } else {
    c->width = Uniform(rng, 1, 200);
    c->height = Uniform(rng, 1, 200);
  }
}

Contents ChooseContents(std::mt19937& rng) {
  const int32_t kind = Uniform(rng, 0, 9);
  if (kind == 0) return Contents{true, 0};
  if (kind == 1) return Contents{true, 255};
  return Contents{false, static_cast<uint32_t>(rng())};
}

SweepCase MakeCase(const SweepEntry& entry, int32_t number) {
  SweepCase c;
  c.seed = kBaseSeed + static_cast<uint32_t>(number);
  std::mt19937 rng(c.seed);
  ChooseSize(rng, entry, &c);
  const bool padded = Uniform(rng, 0, 1) == 1;
  if (entry.planar && padded) {
    c.padY = Uniform(rng, 1, 40);
    c.padU = Uniform(rng, 1, 20);
    if (entry.traits.ownVStride) c.padV = Uniform(rng, 0, 12);
  }
  if (entry.packed && entry.traits.paddedRows && padded)
    c.padRow = Uniform(rng, 1, 37);
  c.duration = std::pow(10.0, UniformReal(rng, -1.0, 2.0));
  const double d = c.duration;
  switch (Uniform(rng, 0, 9)) {
    case 0: c.position = 0; break;
    case 1: c.position = d; break;
    case 2: c.position = d / 2; break;
    case 3: c.position = UniformReal(rng, -0.5 * d, 0.0); break;
    case 4: c.position = UniformReal(rng, d, 1.5 * d); break;
    case 5: c.position = UniformReal(rng, -1.5 * d, 2.5 * d); break;
    default: c.position = UniformReal(rng, 0.0, d); break;
  }
  c.from = ChooseContents(rng);
  c.to = ChooseContents(rng);
  c.out = Contents{false, static_cast<uint32_t>(rng())};
  return c;
}

void Fill(PlanarBuffer& frame, const Contents& contents) {
  if (contents.uniform) {
    const uint8_t v = static_cast<uint8_t>(contents.value);
    frame.Fill(v, v, v);
  } else {
    frame.FillPattern(contents.value);
  }
}

void Fill(PackedBuffer& image, const Contents& contents) {
  if (contents.uniform) {
    image.Fill(static_cast<uint8_t>(contents.value));
  } else {
    image.FillPattern(contents.value);
  }
}

// Runs `render` as the entry requires: on a fresh thread for renderers that
// draw from the generator.
void Run(const SweepEntry& entry, const std::function<void()>& render) {
  if (entry.traits.drawsRandom) {
    std::thread(render).join();
  } else {
    render();
  }
}

// Where two byte images first differ, and in how many bytes.
std::string Difference(const std::vector<uint8_t>& actual,
                       const std::vector<uint8_t>& expected) {
  size_t count = 0;
  size_t first = 0;
  for (size_t i = 0; i < actual.size(); ++i) {
    if (actual[i] == expected[i]) continue;
    if (count++ == 0) first = i;
  }
  std::ostringstream text;
  text << count << " of " << actual.size() << " bytes differ; first at byte "
       << first << ": renderer " << int{actual[first]} << ", reference "
       << int{expected[first]};
  return text.str();
}

// Returns an empty string when the renderer matches the reference.
std::string CheckPlanar(const SweepEntry& entry, const SweepCase& c) {
  const int32_t strideY = c.padY ? c.width + c.padY : 0;
  const int32_t strideU = c.padU ? (c.width + 1) / 2 + c.padU : 0;
  const int32_t strideV = c.padU ? strideU + c.padV : 0;
  PlanarBuffer from(c.width, c.height, strideY, strideU, strideV);
  PlanarBuffer to(c.width, c.height, strideY, strideU, strideV);
  PlanarBuffer out(c.width, c.height, strideY, strideU, strideV);
  PlanarBuffer expected(c.width, c.height, strideY, strideU, strideV);
  Fill(from, c.from);
  Fill(to, c.to);
  Fill(out, c.out);
  Fill(expected, c.out);
  const TransParams params = MakeParams(c.position, c.duration);
  RuntimeGenerator generator;
  entry.planar(expected.frame(), from.frame(), to.frame(), &params, &generator);
  const YuvRenderFn renderer = kTransitionTable[entry.index].yuvEntry;
  Run(entry, [&] { renderer(out.frame(), from.frame(), to.frame(), &params); });
  if (!out.GuardsIntact()) return "the renderer wrote outside the output frame";
  const std::vector<uint8_t> actual = out.AllBytes();
  const std::vector<uint8_t> wanted = expected.AllBytes();
  return actual == wanted ? std::string() : Difference(actual, wanted);
}

std::string CheckPacked(const SweepEntry& entry, const SweepCase& c) {
  const int32_t stride = c.padRow ? 4 * c.width + c.padRow : 0;
  PackedBuffer from(c.width, c.height, stride);
  PackedBuffer to(c.width, c.height, stride);
  PackedBuffer out(c.width, c.height, stride);
  PackedBuffer expected(c.width, c.height, stride);
  Fill(from, c.from);
  Fill(to, c.to);
  Fill(out, c.out);
  Fill(expected, c.out);
  const TransParams params = MakeParams(c.position, c.duration);
  RuntimeGenerator generator;
  entry.packed(expected.handle(), from.handle(), to.handle(), &params, &generator);
  const RgbRenderFn renderer = kTransitionTable[entry.index].rgbEntry;
  Run(entry, [&] { renderer(out.handle(), from.handle(), to.handle(), &params); });
  if (!out.GuardsIntact()) return "the renderer wrote outside the output image";
  const std::vector<uint8_t> actual = out.Bytes();
  const std::vector<uint8_t> wanted = expected.Bytes();
  return actual == wanted ? std::string() : Difference(actual, wanted);
}

// Holds the parallel library to one worker, the calling thread, while it
// lives.
class OneWorker {
 public:
  explicit OneWorker(bool active) : active_(active), previous_(cv::getNumThreads()) {
    if (active_) cv::setNumThreads(1);
  }
  ~OneWorker() {
    if (active_) cv::setNumThreads(previous_);
  }
  OneWorker(const OneWorker&) = delete;
  OneWorker& operator=(const OneWorker&) = delete;

 private:
  bool active_;
  int previous_;
};

class Sweep : public ::testing::TestWithParam<SweepEntry> {};

TEST_P(Sweep, EveryByteMatchesTheReference) {
  const SweepEntry& entry = GetParam();
  const ScopedSimdLevel level(entry.level);
  ASSERT_EQ(ActiveSimdLevel(), entry.level);
  const OneWorker oneWorker(entry.traits.drawsRandom);
  int32_t failed = 0;
  for (int32_t k = 0; k < entry.cases; ++k) {
    const SweepCase c = MakeCase(entry, k);
    const std::string difference =
        entry.planar ? CheckPlanar(entry, c) : CheckPacked(entry, c);
    if (difference.empty()) continue;
    // The first few failures in full; the count tells the rest.
    if (++failed <= 5) ADD_FAILURE() << Describe(entry, c) << ": " << difference;
  }
  EXPECT_EQ(failed, 0) << entry << ": " << failed << " of " << entry.cases
                       << " sweep cases differ from the reference";
}

// A packed renderer that goes parallel (the list's parallelPacked column)
// does so above its own k<Symbol>ParallelThreshold.
#define ERASEFX_SWEEP_THRESHOLD_true(Symbol) k##Symbol##ParallelThreshold
#define ERASEFX_SWEEP_THRESHOLD_false(Symbol) \
  int64_t { 0 }

// One instantiation per row of the list, named by its symbol.
#define ERASEFX_TRANSITION(Symbol, file, name, identifier, rowOrderFree,        \
                           parallelPacked, drawsRandom, description, renderers) \
  INSTANTIATE_TEST_SUITE_P(                                                     \
      Symbol, Sweep,                                                            \
      ::testing::ValuesIn(AtEveryLevel(TransitionRows(                          \
          #Symbol, k##Symbol, Calling(&reference::Reference##Symbol##Planar),   \
          Calling(&reference::Reference##Symbol##Packed),                       \
          ERASEFX_SWEEP_THRESHOLD_##parallelPacked(Symbol), drawsRandom))),     \
      EntryTestName);
#include "transitions/transitions.def"
#undef ERASEFX_TRANSITION

}  // namespace
}  // namespace erasefx::testing
