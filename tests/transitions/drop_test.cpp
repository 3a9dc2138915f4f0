// Drop through the table's pointers, on guarded frames: the top strip's
// last moment, the strip sizes of both renderers seen in the picture and
// chroma moving with even source rows.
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
      : PlanarScene(kDrop, {width, height, strideY, strideU},
                    {Pattern(3), Pattern(1), Pattern(2)}) {}
  const PlanarBuffer& Of(Source source) const {
    return source == Source::kFrom ? from : to;
  }
};

struct PackedCall : PackedScene {
  PackedCall(int32_t width, int32_t height)
      : PackedScene(kDrop, {width, height}, {Pattern(3), Pattern(1), Pattern(2)}) {}
  const PackedBuffer& Of(Source source) const {
    return source == Source::kFrom ? from : to;
  }
};

// Output rows first..last show rows sourceFirst.. of `source`; "to" rows are
// always in place.
struct Segment {
  int32_t first;
  int32_t last;
  Source source;
  int32_t sourceFirst;
};
using Picture = std::vector<Segment>;

// Checks that the segments cover rows 0..rows - 1 and that each output row
// equals its source row under `row(buffer, index)`.
template <typename Call, typename Buffer, typename RowOf>
void ExpectRows(const Call& call, const Buffer& out, const Picture& picture,
                int32_t rows, RowOf row, const char* plane) {
  int32_t next = 0;
  for (const Segment& segment : picture) {
    ASSERT_EQ(segment.first, next) << plane << ": segments leave a gap";
    for (int32_t r = segment.first; r <= segment.last; ++r) {
      ASSERT_EQ(row(out, r), row(call.Of(segment.source),
                                 segment.sourceFirst + r - segment.first))
          << plane << " row " << r;
    }
    next = segment.last + 1;
  }
  ASSERT_EQ(next, rows) << plane << ": segments end early";
}

void ExpectPlanar(const PlanarCall& call, const Picture& luma,
                  const Picture& chroma) {
  ExpectRows(call, call.out, luma, call.out.height(), &LumaRow, "Y");
  auto uRow = [](const PlanarBuffer& b, int32_t r) {
    return ChromaRow(b, false, r);
  };
  auto vRow = [](const PlanarBuffer& b, int32_t r) { return ChromaRow(b, true, r); };
  ExpectRows(call, call.out, chroma, call.out.chromaHeight(), uRow, "U");
  ExpectRows(call, call.out, chroma, call.out.chromaHeight(), vRow, "V");
}

void ExpectPacked(const PackedCall& call, const Picture& picture) {
  ExpectRows(call, call.out, picture, call.out.height(), &PictureRow, "picture");
}

// --- The two ends -------------------------------------------------------------

// The top strip has fallen exactly H rows: none of its rows is left, and
// none of its chroma either. Planar H 64 at c = 96 and H 63 at c = 95; packed
// H 64 (b = 5, N = 13) at c = 124.
TEST(DropEnds, TopStripJustOutLeavesTo) {
  for (const auto& [height, position] :
       {std::pair{64, 0.5891}, std::pair{63, 0.5908}}) {
    PlanarCall call(13, height, 20, 10);
    call.Render(position, 1);
    EXPECT_EQ(call.out.AllBytes(), call.to.AllBytes()) << "H " << height;
    EXPECT_TRUE(call.InputsUntouched());
  }
  PackedCall packed(3, 64);
  packed.Render(124, 128);
  EXPECT_EQ(packed.out.Bytes(), packed.to.Bytes());
  EXPECT_TRUE(packed.InputsUntouched());
}

// --- Planar: 32-row strips, chroma after even source rows ------------------

struct PlanarCase {
  const char* what;
  int32_t height;
  double position;  // of duration 1, eased
  Picture luma;
  Picture chroma;
};

const PlanarCase kPlanarCases[] = {
    // H 100: strips 0-31, 32-63, 64-95, 96-99 fall by c - 96, c - 64, c - 32, c.
    {"c = 40: the bottom strip is gone, the third fell 8 rows",
     100,
     0.39,
     {{0, 63, Source::kFrom, 0},
      {64, 71, Source::kTo, 64},
      {72, 99, Source::kFrom, 64}},
     {{0, 31, Source::kFrom, 0},
      {32, 35, Source::kTo, 32},
      {36, 49, Source::kFrom, 32}}},
    // Offset 3: luma 64 -> 67 with chroma 32 -> 33, luma 66 -> 69 with 33 -> 34.
    {"c = 35: an odd offset",
     100,
     0.378,
     {{0, 63, Source::kFrom, 0},
      {64, 66, Source::kTo, 64},
      {67, 98, Source::kFrom, 64},
      {99, 99, Source::kTo, 99}},
     {{0, 31, Source::kFrom, 0},
      {32, 32, Source::kTo, 32},
      {33, 48, Source::kFrom, 32},
      {49, 49, Source::kTo, 49}}},
    // H 99: the cut-off bottom strip 96-98 fell 2 rows; its even row 96
    // carries the last chroma row's source, chroma 48, down to chroma 49.
    {"c = 2 on odd H",
     99,
     0.21,
     {{0, 95, Source::kFrom, 0},
      {96, 97, Source::kTo, 96},
      {98, 98, Source::kFrom, 96}},
     {{0, 47, Source::kFrom, 0},
      {48, 48, Source::kTo, 48},
      {49, 49, Source::kFrom, 48}}},
};

TEST(DropPlanar, StripsOf32RowsFallWithTheirChroma) {
  for (const PlanarCase& test : kPlanarCases) {
    SCOPED_TRACE(test.what);
    PlanarCall call(7, test.height, 11, 6);
    call.Render(test.position, 1);
    ExpectPlanar(call, test.luma, test.chroma);
    EXPECT_TRUE(call.InputsUntouched());
  }
}

// --- Packed: H * 32 / 360-row strips, linear fall ---------------------------

struct PackedCase {
  const char* what;
  int32_t height;
  int32_t fall;  // c, given as position c of duration 2H
  Picture picture;
};

// At c = b + 1 the last strip has fallen out unless it is short, the one
// above it has fallen 1 row, and the rest stand: the row left bare at the
// top of the second-to-last strip is (N - 2) * b.
const PackedCase kPackedCases[] = {
    {"H 480: b = 42, N = 12, the last strip 18 rows",
     480,
     43,
     {{0, 419, Source::kFrom, 0},
      {420, 420, Source::kTo, 420},
      {421, 462, Source::kFrom, 420},
      {463, 479, Source::kTo, 463}}},
    {"H 1080: b = 96, N = 12",
     1080,
     97,
     {{0, 959, Source::kFrom, 0},
      {960, 960, Source::kTo, 960},
      {961, 1056, Source::kFrom, 960},
      {1057, 1079, Source::kTo, 1057}}},
    {"H 2160: b = 192, N = 12",
     2160,
     193,
     {{0, 1919, Source::kFrom, 0},
      {1920, 1920, Source::kTo, 1920},
      {1921, 2112, Source::kFrom, 1920},
      {2113, 2159, Source::kTo, 2113}}},
    {"H 100: b = 8, N = 13",
     100,
     9,
     {{0, 87, Source::kFrom, 0},
      {88, 88, Source::kTo, 88},
      {89, 96, Source::kFrom, 88},
      {97, 99, Source::kTo, 97}}},
    // Every row is a strip; row p falls once c passes H - 1 - p.
    {"H 22: b = 1",
     22,
     3,
     {{0, 18, Source::kFrom, 0},
      {19, 19, Source::kTo, 19},
      {20, 20, Source::kFrom, 19},
      {21, 21, Source::kTo, 21}}},
    {"H 480, c = 1: only the bottom strip moves",
     480,
     1,
     {{0, 461, Source::kFrom, 0},
      {462, 462, Source::kTo, 462},
      {463, 479, Source::kFrom, 462}}},
};

TEST(DropPacked, StripSizesFollowTheHeight) {
  for (const PackedCase& test : kPackedCases) {
    SCOPED_TRACE(test.what);
    PackedCall call(2, test.height);
    call.Render(test.fall, 2.0 * test.height);
    ExpectPacked(call, test.picture);
    EXPECT_TRUE(call.InputsUntouched());
  }
}

}  // namespace
}  // namespace erasefx::testing
