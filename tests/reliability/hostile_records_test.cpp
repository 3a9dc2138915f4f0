// Records a host's own bugs can produce: timing that is zero, negative, NaN,
// infinite, subnormal or huge, and frames of zero, one or odd size. Every
// renderer either draws a defined picture or leaves the output alone, and
// never touches memory outside the frames or changes its inputs.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "tests/support/frames.h"
#include "tests/support/plugin.h"
#include "transitions/traits.h"

namespace erasefx::testing {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Timing {
  double position, duration;
};

// The quotient position / duration covers the awkward cases: 0/0 and inf/inf give NaN, 1/0 and
// 1e300/1e-300 give infinity, and -5/-10 gives an ordinary 0.5. The 2.5e9 pair is finite but lies
// outside int32_t, where a plain cast from double is undefined.
const Timing kTimings[] = {
    {0, 0},       {1, 0},
    {-1, 0},      {5, -10},
    {-5, -10},    {kNaN, 10},
    {5, kNaN},    {kInf, 10},
    {-kInf, 10},  {5, kInf},
    {kInf, kInf}, {1e300, 1e-300},
    {-1e300, 1},  {DBL_MAX, 1},
    {1, DBL_MIN}, {std::numeric_limits<double>::denorm_min(), 1},
    {2.5e9, 1},   {-2.5e9, 1}};

struct Size {
  int32_t width, height;
};

// Covers no area in either or both directions, a single pixel, and odd sizes whose chroma planes
// round up: 33 x 17 has 17 x 9 chroma samples.
const Size kSizes[] = {{0, 0}, {0, 7}, {7, 0}, {1, 1},
                       {2, 1}, {1, 2}, {3, 5}, {33, 17}};

// Transitions that draw random numbers may differ between two equal calls.
bool Reproducible(int32_t index) { return !kTransitionTraits[index].drawsRandom; }

// The parameter is a transition's index in the table. An index with no renderer of the tested kind
// is skipped.
class EveryRenderer : public ::testing::TestWithParam<int32_t> {};

TEST_P(EveryRenderer, PlanarSurvivesHostileRecords) {
  const YuvRenderFn render = PlanarRenderer(GetParam());
  if (render == nullptr) GTEST_SKIP() << "no planar renderer";
  for (const Size size : kSizes) {
    // The strides leave 3 spare bytes per luma row and 2 per chroma row, 36 and 19 at width 33.
    // They also stay above zero at width 0, so the constructor does not replace them with its
    // minimum.
    PlanarBuffer from(size.width, size.height, size.width + 3,
                      (size.width + 1) / 2 + 2);
    PlanarBuffer to(size.width, size.height, size.width + 3,
                    (size.width + 1) / 2 + 2);
    from.FillPattern(1);
    to.FillPattern(2);
    // Taken once before all the timings and compared after the last, padding included, so a write
    // to an input by any of the calls shows up.
    const std::vector<uint8_t> fromBefore = from.AllBytes(),
                               toBefore = to.AllBytes();
    for (const Timing timing : kTimings) {
      SCOPED_TRACE(::testing::Message()
                   << size.width << "x" << size.height << " at " << timing.position
                   << "/" << timing.duration);
      const TransParams params = MakeParams(timing.position, timing.duration);
      PlanarBuffer first(size.width, size.height, size.width + 3,
                         (size.width + 1) / 2 + 2);
      PlanarBuffer second(size.width, size.height, size.width + 3,
                          (size.width + 1) / 2 + 2);
      // Both outputs start from the same bytes. A renderer that draws nothing, or leaves the
      // padding alone, then still gives two equal buffers in the comparison below.
      first.Fill(7, 7, 7);
      second.Fill(7, 7, 7);
      render(first.frame(), from.frame(), to.frame(), &params);
      render(second.frame(), from.frame(), to.frame(), &params);
      // ASSERT ends the test at the first bad timing, and the trace above names its size and
      // timing. The guards are checked for random transitions too; only the comparison of the two
      // pictures is left out for them.
      ASSERT_TRUE(first.GuardsIntact() && second.GuardsIntact());
      ASSERT_TRUE(from.GuardsIntact() && to.GuardsIntact());
      if (Reproducible(GetParam())) {
        ASSERT_EQ(first.AllBytes(), second.AllBytes());
      }
    }
    EXPECT_EQ(from.AllBytes(), fromBefore);
    EXPECT_EQ(to.AllBytes(), toBefore);
  }
}

TEST_P(EveryRenderer, PackedSurvivesHostileRecords) {
  const RgbRenderFn render = PackedRenderer(GetParam());
  if (render == nullptr) GTEST_SKIP() << "no packed renderer";
  for (const Size size : kSizes) {
    // No stride is passed, so rows lie exactly 4 x width bytes apart, and a zero width or height
    // gives a buffer of zero bytes.
    PackedBuffer from(size.width, size.height);
    PackedBuffer to(size.width, size.height);
    from.FillPattern(3);
    to.FillPattern(4);
    const std::vector<uint8_t> fromBefore = from.Bytes(), toBefore = to.Bytes();
    for (const Timing timing : kTimings) {
      SCOPED_TRACE(::testing::Message()
                   << size.width << "x" << size.height << " at " << timing.position
                   << "/" << timing.duration);
      const TransParams params = MakeParams(timing.position, timing.duration);
      PackedBuffer first(size.width, size.height);
      PackedBuffer second(size.width, size.height);
      // The same starting value matters here as in the planar test: bytes that a renderer leaves
      // untouched must match between the two runs.
      first.Fill(7);
      second.Fill(7);
      render(first.handle(), from.handle(), to.handle(), &params);
      render(second.handle(), from.handle(), to.handle(), &params);
      ASSERT_TRUE(first.GuardsIntact() && second.GuardsIntact());
      ASSERT_TRUE(from.GuardsIntact() && to.GuardsIntact());
      if (Reproducible(GetParam())) {
        ASSERT_EQ(first.Bytes(), second.Bytes());
      }
    }
    EXPECT_EQ(from.Bytes(), fromBefore);
    EXPECT_EQ(to.Bytes(), toBefore);
  }
}

// Unlike the tests above, this one does not skip: each kind of renderer is tried if the transition
// has it. The output is filled with 9 first, and one sample inside the picture stands for the
// whole when checking that nothing was drawn.
TEST_P(EveryRenderer, NullImagesAndPlanesAreLeftAlone) {
  const TransParams params = MakeParams(0.5, 1.0);
  if (const YuvRenderFn render = PlanarRenderer(GetParam())) {
    PlanarBuffer out(8, 8), from(8, 8);
    // A copy of the record only, so its other planes still point into the memory of `from`. Just
    // the U plane is missing, which a check of the frame pointer or of planeY alone would not
    // notice.
    YuvFrame missing = *from.frame();
    missing.planeU = nullptr;
    out.Fill(9, 9, 9);
    render(out.frame(), from.frame(), &missing, &params);
    EXPECT_EQ(out.Y(3, 3), 9);
  }
  if (const RgbRenderFn render = PackedRenderer(GetParam())) {
    PackedBuffer out(8, 8), from(8, 8);
    out.Fill(9);
    render(out.handle(), from.handle(), nullptr, &params);
    EXPECT_EQ(out.AtMemory(3, 3)[0], 9);
  }
}

// The range ends at the size of the traits table, so the index is also valid for the lookup in
// Reproducible.
INSTANTIATE_TEST_SUITE_P(Table, EveryRenderer,
                         ::testing::Range(0, kTransitionTraitsCount),
                         RecordTestName);

}  // namespace
}  // namespace erasefx::testing
