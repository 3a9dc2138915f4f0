// Turn through the table's renderers: a panel turning over its horizontal
// centre line, laid out over rows in memory order by both renderers, black
// around the panel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "frame/progress.h"
#include "tests/support/frames.h"
#include "tests/support/plugin.h"
#include "tests/support/scene.h"

namespace erasefx::testing {
namespace {

// Luma never equal to video black, so every drawn pixel shows as drawn.
void FillVisible(PlanarBuffer& frame, uint32_t seed) {
  frame.FillPattern(seed);
  for (int32_t y = 0; y < frame.height(); ++y)
    for (int32_t x = 0; x < frame.width(); ++x)
      if (frame.Y(x, y) == 16) frame.Y(x, y) = 17;
}

// Adjacent positions on a duration of 1 on either side of where the shared
// eased curve passes `target` within its first or second half: `before`
// fails `passed`, `after` meets it.
struct Bracket {
  double before;
  double after;
};

template <typename Passed>
Bracket BracketEased(double target, Passed passed) {
  double lo = target < 0.5 ? 0.0 : 0.5;
  double hi = target < 0.5 ? 0.5 : 1.0;
  for (int i = 0; i < 200; ++i) {
    const double mid = (lo + hi) / 2;
    if (passed(EasedPosition(mid, 1.0))) hi = mid;
    else lo = mid;
  }
  return Bracket{lo, hi};
}

// Below `target` / at or above it.
Bracket BracketEased(double target) {
  return BracketEased(target, [target](double f) { return f >= target; });
}

// The rows of a planar output that hold anything but video black.
std::vector<int32_t> DrawnRows(const PlanarBuffer& out) {
  std::vector<int32_t> rows;
  for (int32_t y = 0; y < out.height(); ++y)
    for (int32_t x = 0; x < out.width(); ++x)
      if (out.Y(x, y) != 16) {
        rows.push_back(y);
        break;
      }
  return rows;
}

bool PackedRowIsZero(const PackedBuffer& image, int32_t memoryRow) {
  const uint8_t* row = image.AtMemory(0, memoryRow);
  for (size_t i = 0; i < image.rowBytes(); ++i)
    if (row[i] != 0) return false;
  return true;
}

// --------------------------------------------------------------- the ends

class TurnFullHd : public ::testing::Test {
 protected:
  static constexpr int32_t kW = 1920, kH = 1080;
  TurnFullHd() : out(kW, kH), from(kW, kH), to(kW, kH) {
    FillVisible(from, 1);
    FillVisible(to, 2);
    out.FillPattern(3);
  }
  PlanarBuffer out, from, to;
};

TEST_F(TurnFullHd, PlanarStartShowsFromWithTheLastRowBlack) {
  RenderPlanarChecked(kTurn, out, from, to, 0, 40);
  // Row 0 is 1922 wide (E = -1): column x shows ((x + 1) x 1920) / 1922.
  EXPECT_EQ(out.Y(0, 0), from.Y(0, 0));
  EXPECT_EQ(out.Y(959, 0), from.Y(959, 0));
  EXPECT_EQ(out.Y(960, 0), from.Y(960, 0));
  EXPECT_EQ(out.Y(1919, 0), from.Y(1918, 0));
  for (int32_t y = 1; y < 1079; ++y)
    ASSERT_EQ(std::memcmp(&out.Y(0, y), &from.Y(0, y), kW), 0) << "row " << y;
  for (int32_t x = 0; x < kW; ++x) ASSERT_EQ(out.Y(x, 1079), 16);
  // Chroma rows 1 to 539 take four equal samples per block.
  for (int32_t cy = 1; cy < 540; ++cy)
    for (int32_t cx = 0; cx < kW / 2; ++cx) {
      ASSERT_EQ(out.U(cx, cy), from.U(cx, cy)) << cx << "," << cy;
      ASSERT_EQ(out.V(cx, cy), from.V(cx, cy)) << cx << "," << cy;
    }
}

TEST_F(TurnFullHd, PlanarEndShowsToWithTheLastRowBlack) {
  RenderPlanarChecked(kTurn, out, from, to, 40, 40);
  for (int32_t y = 0; y < 1079; ++y)
    ASSERT_EQ(std::memcmp(&out.Y(0, y), &to.Y(0, y), kW), 0) << "row " << y;
  for (int32_t x = 0; x < kW; ++x) ASSERT_EQ(out.Y(x, 1079), 16);
  for (int32_t cy = 0; cy < 540; ++cy)
    for (int32_t cx = 0; cx < kW / 2; ++cx) {
      ASSERT_EQ(out.U(cx, cy), to.U(cx, cy)) << cx << "," << cy;
      ASSERT_EQ(out.V(cx, cy), to.V(cx, cy)) << cx << "," << cy;
    }
}

TEST_F(TurnFullHd, PlanarQuarterTurnGeometry) {
  // f = 0.25: c = 0.7071, rows 158 to 920 drawn, the first 2204 wide (cut
  // to the frame), the last 1638 wide at columns 141 to 1778, source rows
  // 0 to 1078.
  RenderPlanarChecked(kTurn, out, from, to, BracketEased(0.25).after, 1);
  const std::vector<int32_t> rows = DrawnRows(out);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front(), 158);
  EXPECT_EQ(rows.back(), 920);
  EXPECT_EQ(rows.size(), 763u);
  for (int32_t x = 0; x < kW; ++x) ASSERT_NE(out.Y(x, 158), 16) << x;
  EXPECT_EQ(out.Y(960, 158), from.Y(960, 0));  // the centre of a 2204-wide row
  for (int32_t x = 0; x < kW; ++x) {
    ASSERT_EQ(out.Y(x, 920) != 16, x >= 141 && x <= 1778) << x;
  }
  EXPECT_EQ(out.Y(141, 920), from.Y(0, 1078));
  EXPECT_EQ(out.Y(1778, 920), from.Y(1918, 1078));
}

TEST(TurnPacked, EndsAreWholeFrames) {
  PackedBuffer out(320, 240), from(320, 240), to(320, 240);
  from.FillPattern(1);
  to.FillPattern(2);
  out.FillPattern(3);
  RenderPackedChecked(kTurn, out, from, to, 0, 40);
  EXPECT_EQ(out.Bytes(), from.Bytes());
  RenderPackedChecked(kTurn, out, from, to, 40, 40);
  EXPECT_EQ(out.Bytes(), to.Bytes());
}

// ------------------------------------------------------------ the midpoint

class TurnMidpoint : public ::testing::TestWithParam<std::pair<int32_t, int32_t>> {};

TEST_P(TurnMidpoint, PanelIsEdgeOn) {
  const auto [w, h] = GetParam();
  PlanarBuffer pout(w, h), pfrom(w, h), pto(w, h);
  pfrom.FillPattern(1);
  pto.FillPattern(2);
  pout.FillPattern(3);
  RenderPlanarChecked(kTurn, pout, pfrom, pto, 0.5, 1);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) ASSERT_EQ(pout.Y(x, y), 16);
  for (int32_t cy = 0; cy < pout.chromaHeight(); ++cy)
    for (int32_t cx = 0; cx < pout.chromaWidth(); ++cx) {
      ASSERT_EQ(pout.U(cx, cy), 128);
      ASSERT_EQ(pout.V(cx, cy), 128);
    }
  PackedBuffer kout(w, h), kfrom(w, h), kto(w, h);
  kfrom.FillPattern(1);
  kto.FillPattern(2);
  kout.FillPattern(3);
  RenderPackedChecked(kTurn, kout, kfrom, kto, 0.5, 1);
  EXPECT_EQ(kout.Bytes(), std::vector<uint8_t>(kout.Bytes().size(), 0));
}

INSTANTIATE_TEST_SUITE_P(Sizes, TurnMidpoint,
                         ::testing::Values(std::make_pair(1920, 1080),
                                           std::make_pair(37, 23),
                                           std::make_pair(1, 1)));

// ------------------------------------------------- the packed renderer

TEST(TurnPacked, QuarterTurnFollowsMemoryRows) {
  PackedBuffer out(1920, 1080), from(1920, 1080), to(1920, 1080);
  from.FillPattern(1);
  to.FillPattern(2);
  out.FillPattern(3);
  RenderPackedChecked(kTurn, out, from, to, BracketEased(0.25).after, 1);
  for (int32_t r : {0, 157, 921, 1079}) EXPECT_TRUE(PackedRowIsZero(out, r)) << r;
  EXPECT_EQ(std::memcmp(out.AtMemory(960, 158), from.AtMemory(960, 0), 4), 0);
  EXPECT_EQ(std::memcmp(out.AtMemory(141, 920), from.AtMemory(0, 1078), 4), 0);
  EXPECT_EQ(std::memcmp(out.AtMemory(1778, 920), from.AtMemory(1918, 1078), 4), 0);
  const uint8_t zero[4] = {0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(out.AtMemory(140, 920), zero, 4), 0);
  EXPECT_EQ(std::memcmp(out.AtMemory(1779, 920), zero, 4), 0);
}

TEST(TurnPacked, SnapsToWholeFramesOnlyBeyondTheThresholds) {
  PackedBuffer out(1920, 1080), from(1920, 1080), to(1920, 1080);
  from.FillPattern(1);
  to.FillPattern(2);
  const Bracket start = BracketEased(0.01);
  RenderPackedChecked(kTurn, out, from, to, start.before, 1);
  EXPECT_EQ(out.Bytes(), from.Bytes());
  // At 0.01 the panel is drawn: memory rows 0 to 1078, the top row of the
  // picture (memory row 1079) stays zero.
  RenderPackedChecked(kTurn, out, from, to, start.after, 1);
  EXPECT_FALSE(PackedRowIsZero(out, 0));
  EXPECT_FALSE(PackedRowIsZero(out, 1078));
  EXPECT_TRUE(PackedRowIsZero(out, 1079));

  // f = 0.99 exactly is not above the threshold: drawn.
  const Bracket end = BracketEased(0.99, [](double f) { return f > 0.99; });
  double exact = end.before;
  while (EasedPosition(exact, 1.0) > 0.99 || EasedPosition(exact, 1.0) < 0.99) {
    exact = std::nextafter(exact, 0.0);
    ASSERT_GT(exact, end.before - 1e-12) << "no position gives exactly 0.99";
  }
  RenderPackedChecked(kTurn, out, from, to, exact, 1);
  EXPECT_TRUE(PackedRowIsZero(out, 1079));
  EXPECT_FALSE(PackedRowIsZero(out, 0));
  RenderPackedChecked(kTurn, out, from, to, end.after, 1);
  EXPECT_EQ(out.Bytes(), to.Bytes());
}

TEST(TurnPlanar, DoesNotSnapNearTheEnds) {
  PlanarBuffer out(64, 48), from(64, 48), to(64, 48);
  FillVisible(from, 1);
  FillVisible(to, 2);
  RenderPlanarChecked(kTurn, out, from, to, BracketEased(0.01).before, 1);
  EXPECT_NE(out.UsedSamples(), from.UsedSamples());
  for (int32_t x = 0; x < 64; ++x) EXPECT_EQ(out.Y(x, 47), 16);
}

// ------------------------------------- the two renderers, mirrored

// Packed sources whose four bytes repeat the planar luma of the same memory
// row: the packed output must then repeat the planar luma wherever the
// planar panel is drawn and be zero where it is black.
class TurnMirror : public ::testing::TestWithParam<double> {};

TEST_P(TurnMirror, PackedPictureIsThePlanarOneOverMemoryRows) {
  const int32_t w = 37, h = 23;
  PlanarBuffer pout(w, h), pfrom(w, h), pto(w, h);
  FillVisible(pfrom, 5);
  FillVisible(pto, 6);
  PackedBuffer kout(w, h), kfrom(w, h), kto(w, h);
  for (int32_t r = 0; r < h; ++r)
    for (int32_t x = 0; x < w; ++x) {
      std::memset(kfrom.AtMemory(x, r), pfrom.Y(x, r), 4);
      std::memset(kto.AtMemory(x, r), pto.Y(x, r), 4);
    }
  const double position = BracketEased(GetParam()).after;
  RenderPlanarChecked(kTurn, pout, pfrom, pto, position, 1);
  RenderPackedChecked(kTurn, kout, kfrom, kto, position, 1);
  int32_t drawn = 0;
  for (int32_t r = 0; r < h; ++r)
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t luma = pout.Y(x, r);
      const uint8_t expected = luma == 16 ? 0 : luma;
      drawn += luma != 16;
      for (int byte = 0; byte < 4; ++byte)
        ASSERT_EQ(kout.AtMemory(x, r)[byte], expected) << x << "," << r;
    }
  EXPECT_GT(drawn, 0);
}

INSTANTIATE_TEST_SUITE_P(Fractions, TurnMirror,
                         ::testing::Values(0.05, 0.25, 0.4, 0.6, 0.75, 0.95));

// ------------------------------------------------ the planar chroma

// With constant source chroma v, each output chroma sample is the running
// average of v over the pixels of its block that the panel covers, in
// drawing order, starting from the cleared 128.
uint8_t ExpectedChroma(const bool drawn[4], uint32_t v) {
  uint32_t o = 128;
  if (drawn[0]) o = v;                 // x even, y even
  if (drawn[1]) o = (o + v) >> 1;      // x odd, y even
  if (drawn[2]) o = (v + 2 * o) / 3;   // x even, y odd
  if (drawn[3]) o = (3 * o + v) >> 2;  // x odd, y odd
  return static_cast<uint8_t>(o);
}

TEST(TurnPlanar, ChromaIsARunningAverageOverEachBlock) {
  const int32_t w = 41, h = 31;
  PlanarBuffer out(w, h), from(w, h), to(w, h);
  FillVisible(from, 7);
  FillVisible(to, 8);
  for (PlanarBuffer* source : {&from, &to})
    for (int32_t cy = 0; cy < source->chromaHeight(); ++cy)
      for (int32_t cx = 0; cx < source->chromaWidth(); ++cx) {
        source->U(cx, cy) = 200;
        source->V(cx, cy) = 60;
      }
  int32_t oddRowOnlyBlocks = 0, partialBlocks = 0;
  for (int step = 1; step < 50; ++step) {
    RenderPlanarChecked(kTurn, out, from, to, step / 50.0, 1);
    for (int32_t cy = 0; cy < out.chromaHeight(); ++cy)
      for (int32_t cx = 0; cx < out.chromaWidth(); ++cx) {
        bool drawn[4];
        for (int i = 0; i < 4; ++i) {
          const int32_t x = 2 * cx + (i & 1), y = 2 * cy + (i >> 1);
          drawn[i] = x < w && y < h && out.Y(x, y) != 16;
        }
        ASSERT_EQ(out.U(cx, cy), ExpectedChroma(drawn, 200))
            << step << ":" << cx << "," << cy;
        ASSERT_EQ(out.V(cx, cy), ExpectedChroma(drawn, 60))
            << step << ":" << cx << "," << cy;
        if (!drawn[0] && !drawn[1] && drawn[2] && drawn[3]) ++oddRowOnlyBlocks;
        if (drawn[0] != drawn[1] || drawn[2] != drawn[3]) ++partialBlocks;
      }
  }
  // The band began on an odd row somewhere: (200 + 256) / 3 = 152, then
  // (3 x 152 + 200) >> 2 = 164.
  EXPECT_GT(oddRowOnlyBlocks, 0);
  EXPECT_GT(partialBlocks, 0);
}

TEST(TurnPlanar, PaddedFramesMatchUnpaddedOnes) {
  const int32_t w = 37, h = 23;
  PlanarBuffer out(w, h), from(w, h), to(w, h);
  PlanarBuffer pout(w, h, 45, 27), pfrom(w, h, 45, 27), pto(w, h, 45, 27);
  pfrom.FillPattern(11);
  pto.FillPattern(12);
  pout.FillPattern(13);
  CopyUsedSamples(pfrom, from);
  CopyUsedSamples(pto, to);
  for (double position : {0.0, 0.2, 0.7, 1.0}) {
    RenderPlanarChecked(kTurn, out, from, to, position, 1);
    RenderPlanarChecked(kTurn, pout, pfrom, pto, position, 1);
    EXPECT_EQ(pout.UsedSamples(), out.UsedSamples()) << position;
  }
}

// ------------------------------------------ positions outside [0, duration]

struct OutsideCase {
  double position;
  double duration;
};

class TurnUndefinedFraction : public ::testing::TestWithParam<OutsideCase> {};

// A fraction that is not a number (duration 0, infinite positions) gives no
// cosine, so no panel: video black, and zero bytes in the packed image.
TEST_P(TurnUndefinedFraction, DrawsOnlyTheBackground) {
  const OutsideCase c = GetParam();
  PlanarBuffer pout(64, 48), pfrom(64, 48), pto(64, 48);
  pfrom.FillPattern(1);
  pto.FillPattern(2);
  pout.FillPattern(3);
  RenderPlanarChecked(kTurn, pout, pfrom, pto, c.position, c.duration);
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 64; ++x) ASSERT_EQ(pout.Y(x, y), 16);
  for (int32_t cy = 0; cy < 24; ++cy)
    for (int32_t cx = 0; cx < 32; ++cx) ASSERT_EQ(pout.U(cx, cy), 128);
  PackedBuffer kout(64, 48), kfrom(64, 48), kto(64, 48);
  kfrom.FillPattern(1);
  kto.FillPattern(2);
  kout.FillPattern(3);
  RenderPackedChecked(kTurn, kout, kfrom, kto, c.position, c.duration);
  EXPECT_EQ(kout.Bytes(), std::vector<uint8_t>(kout.Bytes().size(), 0));
}

INSTANTIATE_TEST_SUITE_P(Positions, TurnUndefinedFraction,
                         ::testing::Values(OutsideCase{kNaN, 1},
                                           OutsideCase{kInf, 1},
                                           OutsideCase{-kInf, 1}, OutsideCase{0, 0},
                                           OutsideCase{5, 0}, OutsideCase{-5, 0},
                                           OutsideCase{0.5, kNaN},
                                           OutsideCase{1e300, 1}));

TEST(TurnOutside, FollowsTheCurveBeyondTheEnds) {
  // At 1.5 x duration the eased fraction is 0 again; at -duration it is 5,
  // whose cosine (1 - 5) x pi is that of the end.
  PlanarBuffer out(64, 48), from(64, 48), to(64, 48), reference(64, 48);
  FillVisible(from, 1);
  FillVisible(to, 2);
  RenderPlanarChecked(kTurn, reference, from, to, 0, 1);
  RenderPlanarChecked(kTurn, out, from, to, 1.5, 1);
  EXPECT_EQ(out.UsedSamples(), reference.UsedSamples());
  RenderPlanarChecked(kTurn, reference, from, to, 1, 1);
  RenderPlanarChecked(kTurn, out, from, to, -1, 1);
  EXPECT_EQ(out.UsedSamples(), reference.UsedSamples());

  PackedBuffer kout(64, 48), kfrom(64, 48), kto(64, 48);
  kfrom.FillPattern(1);
  kto.FillPattern(2);
  RenderPackedChecked(kTurn, kout, kfrom, kto, 1.5, 1);
  EXPECT_EQ(kout.Bytes(), kfrom.Bytes());
  RenderPackedChecked(kTurn, kout, kfrom, kto, -1, 1);
  EXPECT_EQ(kout.Bytes(), kto.Bytes());
}

}  // namespace
}  // namespace erasefx::testing
