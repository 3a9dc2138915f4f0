// Blind through the table's pointers, on guarded frames: the two ends, the
// band layout anchored at the bottom row, chroma following even luma rows,
// the early "to" exits near the end, and positions outside the transition.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "tests/support/frames.h"
#include "tests/support/plugin.h"

namespace erasefx::testing {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

enum class Source { kFrom, kTo };

std::vector<uint8_t> Bytes(const uint8_t* data, size_t count) {
  return std::vector<uint8_t>(data, data + count);
}

// Output, "from" and "to" with distinct patterns; the output's pattern shows
// any byte the renderer leaves unwritten.
class PlanarCall {
 public:
  PlanarCall(int32_t width, int32_t height, int32_t strideY = 0, int32_t strideU = 0)
      : out(width, height, strideY, strideU),
        from(width, height, strideY, strideU),
        to(width, height, strideY, strideU) {
    out.FillPattern(3);
    from.FillPattern(1);
    to.FillPattern(2);
    fromBefore_ = from.AllBytes();
    toBefore_ = to.AllBytes();
  }

  void Render(double position, double duration) {
    const TransParams params = MakeParams(position, duration);
    PlanarRenderer(kBlind)(out.frame(), from.frame(), to.frame(), &params);
  }

  ::testing::AssertionResult Clean() const {
    if (!out.GuardsIntact() || !from.GuardsIntact() || !to.GuardsIntact())
      return ::testing::AssertionFailure() << "a guard was written";
    if (from.AllBytes() != fromBefore_ || to.AllBytes() != toBefore_)
      return ::testing::AssertionFailure() << "an input changed";
    return ::testing::AssertionSuccess();
  }

  const PlanarBuffer& Of(Source source) const {
    return source == Source::kFrom ? from : to;
  }

  static std::vector<uint8_t> LumaRow(const PlanarBuffer& b, int32_t row) {
    return Bytes(b.frame()->planeY + b.frame()->strideY * row, b.frame()->strideY);
  }
  static std::vector<uint8_t> ChromaRow(const PlanarBuffer& b, bool v, int32_t row) {
    const uint8_t* plane = v ? b.frame()->planeV : b.frame()->planeU;
    return Bytes(plane + b.frame()->strideU * row, b.frame()->strideU);
  }

  PlanarBuffer out, from, to;

 private:
  std::vector<uint8_t> fromBefore_, toBefore_;
};

class PackedCall {
 public:
  PackedCall(int32_t width, int32_t height)
      : out(width, height), from(width, height), to(width, height) {
    out.FillPattern(3);
    from.FillPattern(1);
    to.FillPattern(2);
    fromBefore_ = from.Bytes();
    toBefore_ = to.Bytes();
  }

  void Render(double position, double duration) {
    const TransParams params = MakeParams(position, duration);
    PackedRenderer(kBlind)(out.handle(), from.handle(), to.handle(), &params);
  }

  ::testing::AssertionResult Clean() const {
    if (!out.GuardsIntact() || !from.GuardsIntact() || !to.GuardsIntact())
      return ::testing::AssertionFailure() << "a guard was written";
    if (from.Bytes() != fromBefore_ || to.Bytes() != toBefore_)
      return ::testing::AssertionFailure() << "an input changed";
    return ::testing::AssertionSuccess();
  }

  const PackedBuffer& Of(Source source) const {
    return source == Source::kFrom ? from : to;
  }

  static std::vector<uint8_t> PictureRow(const PackedBuffer& b, int32_t row) {
    return Bytes(b.AtPicture(0, row), b.rowBytes());
  }

  PackedBuffer out, from, to;

 private:
  std::vector<uint8_t> fromBefore_, toBefore_;
};

// Picture rows [first, last] that show "from"; every other row shows "to".
using RowRuns = std::vector<std::pair<int32_t, int32_t>>;

Source SourceOfRow(const RowRuns& fromRuns, int32_t row) {
  for (const auto& run : fromRuns) {
    if (row >= run.first && row <= run.second) return Source::kFrom;
  }
  return Source::kTo;
}

void ExpectPlanarRows(const PlanarCall& call, const RowRuns& fromRuns) {
  const int32_t height = call.out.height();
  for (int32_t row = 0; row < height; ++row) {
    const PlanarBuffer& source = call.Of(SourceOfRow(fromRuns, row));
    ASSERT_EQ(PlanarCall::LumaRow(call.out, row), PlanarCall::LumaRow(source, row))
        << "luma row " << row;
  }
  // Chroma row k follows luma row 2k.
  for (int32_t chroma = 0; chroma < call.out.chromaHeight(); ++chroma) {
    const PlanarBuffer& source = call.Of(SourceOfRow(fromRuns, 2 * chroma));
    for (bool v : {false, true}) {
      ASSERT_EQ(PlanarCall::ChromaRow(call.out, v, chroma),
                PlanarCall::ChromaRow(source, v, chroma))
          << (v ? "V" : "U") << " row " << chroma;
    }
  }
}

void ExpectPackedRows(const PackedCall& call, const RowRuns& fromRuns) {
  for (int32_t row = 0; row < call.out.height(); ++row) {
    const PackedBuffer& source = call.Of(SourceOfRow(fromRuns, row));
    ASSERT_EQ(PackedCall::PictureRow(call.out, row), PackedCall::PictureRow(source, row))
        << "picture row " << row;
  }
}

// --- The two ends -----------------------------------------------------------

struct EndCase {
  double position;
  double duration;
  Source expected;
};

// At duration 30 the eased end is 0.9999999999999994 and at 0.1 it is
// 1.0000000000000002: both lie above 99.999 percent.
const EndCase kEnds[] = {
    {0, 40, Source::kFrom},  {40, 40, Source::kTo}, {1, 1, Source::kTo},
    {30, 30, Source::kTo},   {0.1, 0.1, Source::kTo},
};

TEST(BlindEnds, PlanarIsFromAtTheStartAndToAtTheEndPaddingIncluded) {
  for (const EndCase& end : kEnds) {
    PlanarCall call(37, 29, 48, 24);
    call.Render(end.position, end.duration);
    EXPECT_EQ(call.out.AllBytes(), call.Of(end.expected).AllBytes())
        << "position " << end.position << " of " << end.duration;
    EXPECT_TRUE(call.Clean());
  }
}

TEST(BlindEnds, PackedIsFromAtTheStartAndToAtTheEnd) {
  for (const EndCase& end : kEnds) {
    PackedCall call(3, 29);
    call.Render(end.position, end.duration);
    EXPECT_EQ(call.out.Bytes(), call.Of(end.expected).Bytes())
        << "position " << end.position << " of " << end.duration;
    EXPECT_TRUE(call.Clean());
  }
}

// --- Band layout --------------------------------------------------------------

struct LayoutCase {
  const char* what;
  int32_t height;
  double position;  // of duration 1
  RowRuns fromRows;
};

const LayoutCase kLayouts[] = {
    // P = 50: G = 240, F = 120.
    {"halfway, H 480", 480, 0.5, {{360, 479}, {120, 239}}},
    // The cut-off top band of one row starts with "from".
    {"halfway, H 481", 481, 0.5, {{361, 480}, {121, 240}, {0, 0}}},
    // P = 2.3259: G = 468, F = 457; the top band holds 12 rows.
    {"a quarter, H 480", 480, 0.25, {{23, 479}, {0, 11}}},
    // P = 77.58: G = 107, F = 23, five bands, the top one 52 rows.
    {"0.6, H 480", 480, 0.6,
     {{457, 479}, {350, 372}, {243, 265}, {136, 158}, {29, 51}}},
    // P = 55.98: G = 4, F = 1. Only odd rows show "from", so every chroma
    // row, following an even row, shows "to".
    {"thin bands, H 10", 10, 0.52, {{9, 9}, {5, 5}, {1, 1}}},
    // The same bands on H 11 put "from" on even rows; the last chroma row
    // follows the bottom row.
    {"thin bands, H 11", 11, 0.52, {{10, 10}, {6, 6}, {2, 2}}},
    // Beyond the end P = -400 (position 2) and 0 (1.5): "from" throughout.
    {"position 2", 480, 2, {{0, 479}}},
    {"position 1.5", 480, 1.5, {{0, 479}}},
};

TEST(BlindBands, PlanarRowsFollowTheBottomAnchoredBands) {
  for (const LayoutCase& layout : kLayouts) {
    SCOPED_TRACE(layout.what);
    PlanarCall call(6, layout.height, 9, 5);
    call.Render(layout.position, 1);
    ExpectPlanarRows(call, layout.fromRows);
    EXPECT_TRUE(call.Clean());
  }
}

TEST(BlindBands, PackedRowsFollowTheBottomAnchoredBands) {
  for (const LayoutCase& layout : kLayouts) {
    SCOPED_TRACE(layout.what);
    PackedCall call(3, layout.height);
    call.Render(layout.position, 1);
    ExpectPackedRows(call, layout.fromRows);
    EXPECT_TRUE(call.Clean());
  }
}

TEST(BlindBands, PackedBottomRowIsTheFirstRowInMemory) {
  PackedCall call(3, 480);
  call.Render(0.5, 1);
  EXPECT_EQ(Bytes(call.out.bits(), 12), Bytes(call.from.bits(), 12));
  EXPECT_TRUE(call.Clean());
}

// --- Near the end: "to" by each of the three ways -------------------------

struct NearEndCase {
  const char* what;
  int32_t height;
  double position;
};

const NearEndCase kNearEnd[] = {
    {"F = 0 with G = 30 (P = 97.14)", 1080, 0.74},
    {"F = 0 with G = 2", 100, 0.74},
    {"G = 0 below 99.999 percent (P = 99.62)", 100, 0.82},
    {"above 99.999 percent", 100, 0.95},
};

TEST(BlindNearEnd, EveryWayToTheEndShowsTo) {
  for (const NearEndCase& near : kNearEnd) {
    SCOPED_TRACE(near.what);
    PlanarCall planar(10, near.height, 16, 8);
    planar.Render(near.position, 1);
    EXPECT_EQ(planar.out.AllBytes(), planar.to.AllBytes());
    EXPECT_TRUE(planar.Clean());

    PackedCall packed(3, near.height);
    packed.Render(near.position, 1);
    EXPECT_EQ(packed.out.Bytes(), packed.to.Bytes());
    EXPECT_TRUE(packed.Clean());
  }
}

// --- Outside the transition -----------------------------------------------

struct OutsideCase {
  double position;
  double duration;
  Source expected;
};

// Every P above 99.999 or not a number (G is then 0) gives "to"; P <= 0
// gives "from", also when G and F saturate (duration 1e-300 sends P to
// minus infinity).
const OutsideCase kOutside[] = {
    {-1, 1, Source::kTo},        {2, 1, Source::kFrom},
    {1, 1e-300, Source::kFrom},  {-1e300, 1, Source::kTo},
    {1e300, 1, Source::kTo},     {kInf, 1, Source::kTo},
    {-kInf, 1, Source::kTo},     {kNaN, 1, Source::kTo},
    {0, 0, Source::kTo},         {1, 0, Source::kTo},
    {0.5, kNaN, Source::kTo},    {1, kInf, Source::kTo},
};

TEST(BlindOutside, PlanarDrawsAWholeFrameSafely) {
  for (const OutsideCase& outside : kOutside) {
    PlanarCall call(9, 7, 12, 6);
    call.Render(outside.position, outside.duration);
    EXPECT_EQ(call.out.AllBytes(), call.Of(outside.expected).AllBytes())
        << "position " << outside.position << " of " << outside.duration;
    EXPECT_TRUE(call.Clean());
  }
}

TEST(BlindOutside, PackedDrawsAWholeFrameSafely) {
  for (const OutsideCase& outside : kOutside) {
    PackedCall call(5, 7);
    call.Render(outside.position, outside.duration);
    EXPECT_EQ(call.out.Bytes(), call.Of(outside.expected).Bytes())
        << "position " << outside.position << " of " << outside.duration;
    EXPECT_TRUE(call.Clean());
  }
}

// Geometry no frame can have is refused: nothing is drawn.
TEST(BlindGeometry, UnusableFramesAreLeftAlone) {
  PlanarCall shortStride(8, 4, 5, 4);
  const std::vector<uint8_t> before = shortStride.out.AllBytes();
  shortStride.Render(0.5, 1);
  EXPECT_EQ(shortStride.out.AllBytes(), before);
  EXPECT_TRUE(shortStride.Clean());

  PackedCall empty(3, 0);
  empty.Render(0.5, 1);
  EXPECT_TRUE(empty.Clean());
}

}  // namespace
}  // namespace erasefx::testing
