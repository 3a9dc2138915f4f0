// Blind through the table's pointers, on guarded frames: the band layout
// anchored at the bottom row, chroma following even luma rows and the early
// "to" exits near the end.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "tests/support/frames.h"
#include "tests/support/plugin.h"
#include "tests/support/scene.h"

namespace erasefx::testing {
namespace {

enum class Source { kFrom, kTo };

// Output, "from" and "to" with distinct patterns; the output's pattern shows
// any byte the renderer leaves unwritten.
struct PlanarCall : PlanarScene {
  PlanarCall(int32_t width, int32_t height, int32_t strideY = 0, int32_t strideU = 0)
      : PlanarScene(kBlind, {width, height, strideY, strideU},
                    {Pattern(3), Pattern(1), Pattern(2)}) {}
  const PlanarBuffer& Of(Source source) const {
    return source == Source::kFrom ? from : to;
  }
};

struct PackedCall : PackedScene {
  PackedCall(int32_t width, int32_t height)
      : PackedScene(kBlind, {width, height}, {Pattern(3), Pattern(1), Pattern(2)}) {}
  const PackedBuffer& Of(Source source) const {
    return source == Source::kFrom ? from : to;
  }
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
    ASSERT_EQ(LumaRow(call.out, row), LumaRow(source, row)) << "luma row " << row;
  }
  // Chroma row k follows luma row 2k.
  for (int32_t chroma = 0; chroma < call.out.chromaHeight(); ++chroma) {
    const PlanarBuffer& source = call.Of(SourceOfRow(fromRuns, 2 * chroma));
    for (bool v : {false, true}) {
      ASSERT_EQ(ChromaRow(call.out, v, chroma), ChromaRow(source, v, chroma))
          << (v ? "V" : "U") << " row " << chroma;
    }
  }
}

void ExpectPackedRows(const PackedCall& call, const RowRuns& fromRuns) {
  for (int32_t row = 0; row < call.out.height(); ++row) {
    const PackedBuffer& source = call.Of(SourceOfRow(fromRuns, row));
    ASSERT_EQ(PictureRow(call.out, row), PictureRow(source, row))
        << "picture row " << row;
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
    {"0.6, H 480",
     480,
     0.6,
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
    EXPECT_TRUE(call.InputsUntouched());
  }
}

TEST(BlindBands, PackedRowsFollowTheBottomAnchoredBands) {
  for (const LayoutCase& layout : kLayouts) {
    SCOPED_TRACE(layout.what);
    PackedCall call(3, layout.height);
    call.Render(layout.position, 1);
    ExpectPackedRows(call, layout.fromRows);
    EXPECT_TRUE(call.InputsUntouched());
  }
}

TEST(BlindBands, PackedBottomRowIsTheFirstRowInMemory) {
  PackedCall call(3, 480);
  call.Render(0.5, 1);
  EXPECT_EQ(Bytes(call.out.bits(), 12), Bytes(call.from.bits(), 12));
  EXPECT_TRUE(call.InputsUntouched());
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
    EXPECT_TRUE(planar.InputsUntouched());

    PackedCall packed(3, near.height);
    packed.Render(near.position, 1);
    EXPECT_EQ(packed.out.Bytes(), packed.to.Bytes());
    EXPECT_TRUE(packed.InputsUntouched());
  }
}

}  // namespace
}  // namespace erasefx::testing
