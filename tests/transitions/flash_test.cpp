// Flash through the table's renderers: the picture brightens toward the
// midpoint by trunc(F x (v + 10)), F = 1 at the ends and 3 at the midpoint,
// while "from" cross-fades to "to" between 30 % and 70 % of the way.
#include <gtest/gtest.h>

#include <algorithm>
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

// The position on a duration of 10 at which the smooth curve gives exactly
// `target` (0.3 and 0.7 are both reached there).
double PositionAtExactly(double target) {
  const double d = 10;
  double lo = 0, hi = d;
  for (int i = 0; i < 200; ++i) {
    const double mid = (lo + hi) / 2;
    if (SmoothPosition(mid, d) / d < target) lo = mid;
    else hi = mid;
  }
  for (double p = std::nextafter(lo, 0.0); p <= std::nextafter(hi, d);
       p = std::nextafter(p, d)) {
    if (SmoothPosition(p, d) / d == target) return p;
  }
  ADD_FAILURE() << "no position gives exactly " << target;
  return hi;
}

void FillPlanar(PlanarBuffer& frame, uint8_t y, uint8_t u, uint8_t v) {
  frame.Fill(y, u, v);
}

// ------------------------------------------------------------- the ends

// Every sample value, so the lift of 10 and its cap at 255 show.
void FillEveryValue(PlanarBuffer& frame, uint32_t seed) {
  frame.FillPattern(seed);
  for (int32_t y = 0; y < frame.height(); ++y)
    for (int32_t x = 0; x < frame.width(); ++x)
      frame.Y(x, y) = static_cast<uint8_t>(x + 7 * y);
}

void FillEveryValue(PackedBuffer& image, uint8_t offset) {
  uint8_t* bits = image.bits();
  for (size_t i = 0; i < image.Bytes().size(); ++i)
    bits[i] = static_cast<uint8_t>(i + offset);
}

uint8_t Lifted(uint8_t v) { return static_cast<uint8_t>(std::min(v + 10, 255)); }

struct EndCase {
  double position;
  bool showsTo;
};

class FlashEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(FlashEnds, PlanarLiftsLumaByTenAndKeepsChroma) {
  const EndCase c = GetParam();
  PlanarBuffer out(256, 3), from(256, 3), to(256, 3);
  FillEveryValue(from, 1);
  FillEveryValue(to, 2);
  RenderPlanarChecked(kFlash, out, from, to, c.position, 40);
  const PlanarBuffer& source = c.showsTo ? to : from;
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 256; ++x)
      ASSERT_EQ(out.Y(x, y), Lifted(source.Y(x, y))) << x << "," << y;
  for (int32_t cy = 0; cy < 2; ++cy)
    for (int32_t cx = 0; cx < 128; ++cx) {
      ASSERT_EQ(out.U(cx, cy), source.U(cx, cy));
      ASSERT_EQ(out.V(cx, cy), source.V(cx, cy));
    }
}

TEST_P(FlashEnds, PackedLiftsEveryByteByTen) {
  const EndCase c = GetParam();
  PackedBuffer out(64, 5), from(64, 5), to(64, 5);
  FillEveryValue(from, 0);
  FillEveryValue(to, 77);
  RenderPackedChecked(kFlash, out, from, to, c.position, 40);
  const std::vector<uint8_t> source = (c.showsTo ? to : from).Bytes();
  const std::vector<uint8_t> result = out.Bytes();
  for (size_t i = 0; i < result.size(); ++i)
    ASSERT_EQ(result[i], Lifted(source[i])) << "byte " << i;
}

// At 1.5 and -0.5 times the duration the curve is back at 0 and at 1.
INSTANTIATE_TEST_SUITE_P(Positions, FlashEnds,
                         ::testing::Values(EndCase{0, false}, EndCase{40, true},
                                           EndCase{60, false}, EndCase{-20, true}));

// ---------------------------------------------------------- the midpoint

TEST(FlashPlanar, MidpointTriplesTheCrossFade) {
  // f = 0.5: F = 3 and w = 127. Luma row 0: 0 and 150 cross-fade to 75,
  // lit to 255; row 2: 0 and 80 give 40, lit to 150.
  PlanarBuffer out(4, 4), from(4, 4), to(4, 4);
  FillPlanar(from, 0, 255, 255);
  FillPlanar(to, 150, 0, 255);
  for (int32_t x = 0; x < 4; ++x) to.Y(x, 2) = 80;
  RenderPlanarChecked(kFlash, out, from, to, 0.5, 1);
  EXPECT_EQ(out.Y(0, 0), 255);
  EXPECT_EQ(out.Y(3, 2), 150);
  // Chroma is cross-faded but not lit: 255 x 127 / 255 = 127, and two
  // samples of 255 stay 255 under the /255 rule.
  EXPECT_EQ(out.U(0, 0), 127);
  EXPECT_EQ(out.U(1, 1), 127);
  EXPECT_EQ(out.V(0, 0), 255);
}

TEST(FlashPacked, MidpointCrossFadesColourAndLightsAllFourBytes) {
  // Colour bytes (20 x 127) >> 8 + 0 = 9, lit 3 x 19 = 57; the fourth byte
  // is "from"'s 0, lit to 30, whatever "to" holds there.
  PackedBuffer out(8, 4), from(8, 4), to(8, 4);
  FillPixels(from, 20, 0);
  FillPixels(to, 0, 200);
  RenderPackedChecked(kFlash, out, from, to, 0.5, 1);
  for (int32_t r = 0; r < 4; ++r)
    for (int32_t x = 0; x < 8; ++x) {
      const uint8_t* pixel = out.AtMemory(x, r);
      ASSERT_EQ(pixel[0], 57);
      ASSERT_EQ(pixel[1], 57);
      ASSERT_EQ(pixel[2], 57);
      ASSERT_EQ(pixel[3], 30);
    }
}

// ----------------------------------- the edges of the cross-fade

TEST(FlashPlanar, CrossFadeStartsAtThirtyPercentWithWeight254) {
  // F = 2.2 (values chosen clear of integer products). At f = 0.3: luma
  // 52 x 254 / 255 = 51, lit trunc(2.2 x 61) = 134; chroma 51. Just
  // before: "from" alone, luma lit trunc(2.2 x 62) = 136, chroma 52.
  PlanarBuffer out(6, 4), from(6, 4), to(6, 4);
  FillPlanar(from, 52, 52, 255);
  FillPlanar(to, 0, 0, 255);
  const double position = PositionAtExactly(0.3);
  RenderPlanarChecked(kFlash, out, from, to, position, 10);
  EXPECT_EQ(out.Y(5, 3), 134);
  EXPECT_EQ(out.U(2, 1), 51);
  EXPECT_EQ(out.V(2, 1), 255);
  RenderPlanarChecked(kFlash, out, from, to, std::nextafter(position, 0.0), 10);
  EXPECT_EQ(out.Y(5, 3), 136);
  EXPECT_EQ(out.U(2, 1), 52);
}

TEST(FlashPacked, CrossFadeStartsAtThirtyPercent) {
  // At f = 0.3: (102 x 254) >> 8 + (255 x 1) >> 8 = 101, lit
  // trunc(2.2 x 111) = 244; the fourth byte is "from"'s 7, lit to
  // trunc(2.2 x 17) = 37. Just before, "from" alone: trunc(2.2 x 112) = 246.
  PackedBuffer out(8, 4), from(8, 4), to(8, 4);
  FillPixels(from, 102, 7);
  FillPixels(to, 255, 255);
  const double position = PositionAtExactly(0.3);
  RenderPackedChecked(kFlash, out, from, to, position, 10);
  EXPECT_EQ(out.AtPicture(3, 1)[0], 244);
  EXPECT_EQ(out.AtPicture(3, 1)[3], 37);
  RenderPackedChecked(kFlash, out, from, to, std::nextafter(position, 0.0), 10);
  EXPECT_EQ(out.AtPicture(3, 1)[0], 246);
}

TEST(FlashRenderers, SeventyPercentShowsTo) {
  // F = 2.2: "to" luma 52 lit to 136 with chroma of "to". Just before 0.7
  // the weight of "from" is 0: the /255 blend still gives "to", the >>8
  // blend gives (102 x 255) >> 8 = 101 (lit 244) instead of 102 (lit 246),
  // and the fourth byte is still "from"'s.
  const double position = PositionAtExactly(0.7);
  PlanarBuffer pout(6, 4), pfrom(6, 4), pto(6, 4);
  FillPlanar(pfrom, 200, 10, 20);
  FillPlanar(pto, 52, 60, 70);
  RenderPlanarChecked(kFlash, pout, pfrom, pto, position, 10);
  EXPECT_EQ(pout.Y(1, 1), 136);
  EXPECT_EQ(pout.U(1, 1), 60);
  EXPECT_EQ(pout.V(1, 1), 70);
  RenderPlanarChecked(kFlash, pout, pfrom, pto, std::nextafter(position, 0.0), 10);
  EXPECT_EQ(pout.Y(1, 1), 136);
  EXPECT_EQ(pout.U(1, 1), 60);

  PackedBuffer kout(8, 4), kfrom(8, 4), kto(8, 4);
  FillPixels(kfrom, 30, 1);
  FillPixels(kto, 102, 21);
  RenderPackedChecked(kFlash, kout, kfrom, kto, position, 10);
  EXPECT_EQ(kout.AtPicture(2, 2)[0], 246);
  EXPECT_EQ(kout.AtPicture(2, 2)[3], 68);  // trunc(2.2 x 31)
  RenderPackedChecked(kFlash, kout, kfrom, kto, std::nextafter(position, 0.0), 10);
  EXPECT_EQ(kout.AtPicture(2, 2)[0], 244);
  EXPECT_EQ(kout.AtPicture(2, 2)[3], 24);  // "from"'s 1, trunc(2.2 x 11)
}

TEST(FlashPlanar, PaddedFramesMatchUnpaddedOnes) {
  const int32_t w = 37, h = 23;
  PlanarBuffer out(w, h), from(w, h), to(w, h);
  PlanarScene padded(kFlash, {w, h, 45, 27},
                     {Pattern(13), Pattern(11), Pattern(12)});
  CopyUsedSamples(padded.from, from);
  CopyUsedSamples(padded.to, to);
  for (double position : {0.1, 0.5, 0.9}) {
    RenderPlanarChecked(kFlash, out, from, to, position, 1);
    padded.RenderChecked(position, 1);
    EXPECT_EQ(padded.out.UsedSamples(), out.UsedSamples()) << position;
  }
  // The padding keeps its bytes.
  padded.ExpectPaddingUntouched();
}

// ---------------------------------- far outside the transition

// Beyond -0.25 or 1.25 of the curve the factor F turns negative, and for a
// fraction that is not a number it is undefined: every lit sample is then
// held to 0. The chroma keeps the base picture ("to" from f = 0.7 on,
// "from" otherwise, also for a NaN fraction).
struct DarkCase {
  double position;
  double duration;
  bool chromaFromTo;
};

class FlashDark : public ::testing::TestWithParam<DarkCase> {};

TEST_P(FlashDark, PlanarLumaIsZeroAndChromaTheBase) {
  const DarkCase c = GetParam();
  PlanarBuffer out(33, 17), from(33, 17), to(33, 17);
  from.FillPattern(1);
  to.FillPattern(2);
  out.FillPattern(3);
  RenderPlanarChecked(kFlash, out, from, to, c.position, c.duration);
  for (int32_t y = 0; y < 17; ++y)
    for (int32_t x = 0; x < 33; ++x) ASSERT_EQ(out.Y(x, y), 0) << x << "," << y;
  const PlanarBuffer& base = c.chromaFromTo ? to : from;
  for (int32_t cy = 0; cy < 9; ++cy)
    for (int32_t cx = 0; cx < 17; ++cx) {
      ASSERT_EQ(out.U(cx, cy), base.U(cx, cy));
      ASSERT_EQ(out.V(cx, cy), base.V(cx, cy));
    }
}

TEST_P(FlashDark, PackedIsZero) {
  const DarkCase c = GetParam();
  PackedBuffer out(33, 17), from(33, 17), to(33, 17);
  from.FillPattern(1);
  to.FillPattern(2);
  out.FillPattern(3);
  RenderPackedChecked(kFlash, out, from, to, c.position, c.duration);
  EXPECT_EQ(out.Bytes(), std::vector<uint8_t>(out.Bytes().size(), 0));
}

// -1: f = 5; 2: f = -4; +inf and 0 / 0 give NaN, -inf gives +inf; a
// positive position over duration 0 gives -inf.
INSTANTIATE_TEST_SUITE_P(
    Positions, FlashDark,
    ::testing::Values(DarkCase{-1, 1, true}, DarkCase{2, 1, false},
                      DarkCase{kNaN, 1, false}, DarkCase{kInf, 1, false},
                      DarkCase{-kInf, 1, true}, DarkCase{0, 0, false},
                      DarkCase{5, 0, false}, DarkCase{0.5, kNaN, false},
                      DarkCase{1e300, 1, false}));

TEST(FlashOutside, BetweenOneAndOneAndAQuarterTheFlashDims) {
  // At -0.55 x duration f = 1.24025 and F = 0.039: a sample of 245 lights
  // to trunc(0.039 x 255) = 9, the "to" picture underneath.
  PlanarBuffer out(4, 2), from(4, 2), to(4, 2);
  FillPlanar(from, 0, 1, 2);
  FillPlanar(to, 245, 100, 110);
  RenderPlanarChecked(kFlash, out, from, to, -0.55, 1);
  EXPECT_EQ(out.Y(0, 0), 9);
  EXPECT_EQ(out.U(0, 0), 100);
}

}  // namespace
}  // namespace erasefx::testing
