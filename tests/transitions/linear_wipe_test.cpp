// Linear Wipe through the table's renderers: a 45-degree edge sweeps from the
// top-left to the bottom-right. Each pixel's diagonal coordinate is
// D = F - x - y; the planar band spans D = -1 to 567 in single precision,
// the packed band D = 2 to 565 with integer weights.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "tarn_image.h"
#include "tests/support/frames.h"
#include "tests/support/plugin.h"
#include "tests/support/scene.h"

namespace erasefx::testing {
namespace {

// A render on bare handles, for images whose memory the test lays out itself.
void RunPacked(ImageHandle out, ImageHandle from, ImageHandle to, double position,
               double duration) {
  const TransParams params = MakeParams(position, duration);
  PackedRenderer(kLinearWipe)(out, from, to, &params);
}

// The position, on a duration of 1, at which F = trunc(B x fraction) comes
// out as `sweep`: the fraction (sweep + 0.5) / B lands F half-way between
// integers, so a sweep length one more or less than B moves F.
double PositionForSweep(int32_t sweepLength, int32_t sweep) {
  return (sweep + 0.5) / sweepLength;
}

struct Size {
  int32_t width;
  int32_t height;
};

// --------------------------------------------------- the sweep length B

// In picture row y the pixels that equal "to" exactly are those with
// D >= 566 in both renderers (the planar weight is 255 there, the packed
// renderer copies): F - 565 - y of them.
struct SweepCase {
  Size size;
  int32_t sweepLength;  // B
  int32_t sweep;        // F to aim at
  int32_t row;
};

class LinearWipeSweepLength : public ::testing::TestWithParam<SweepCase> {};

int32_t LeadingEqual(const uint8_t* row, size_t step, int32_t count, uint8_t value) {
  int32_t n = 0;
  while (n < count && row[n * step] == value) ++n;
  return n;
}

TEST_P(LinearWipeSweepLength, PlanarToRunMatchesTheSweep) {
  const SweepCase c = GetParam();
  PlanarBuffer out(c.size.width, c.size.height), from(c.size.width, c.size.height),
      to(c.size.width, c.size.height);
  from.Fill(100, 100, 100);
  to.Fill(200, 200, 200);
  RenderPlanarChecked(kLinearWipe, out, from, to,
                      PositionForSweep(c.sweepLength, c.sweep), 1);
  EXPECT_EQ(LeadingEqual(&out.Y(0, c.row), 1, c.size.width, 200),
            c.sweep - 565 - c.row);
}

TEST_P(LinearWipeSweepLength, PackedToRunMatchesTheSweep) {
  const SweepCase c = GetParam();
  PackedBuffer out(c.size.width, c.size.height), from(c.size.width, c.size.height),
      to(c.size.width, c.size.height);
  from.Fill(100);
  to.Fill(200);
  RenderPackedChecked(kLinearWipe, out, from, to,
                      PositionForSweep(c.sweepLength, c.sweep), 1);
  EXPECT_EQ(LeadingEqual(out.AtPicture(0, c.row), 4, c.size.width, 200),
            c.sweep - 565 - c.row);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, LinearWipeSweepLength,
    ::testing::Values(SweepCase{{640, 480}, 1685, 1264, 100},
                      SweepCase{{720, 576}, 1861, 1400, 300},
                      SweepCase{{1920, 1080}, 3565, 2700, 1000}));

// ------------------------------------------------------ the planar band

// 640 x 480 with F = 700: D = 700 - x - y. "from" 100, "to" 200.
struct PlanarBandCase {
  int32_t d;
  uint8_t luma;
};

class LinearWipePlanarBand : public ::testing::TestWithParam<PlanarBandCase> {};

TEST_P(LinearWipePlanarBand, WeighsInSinglePrecision) {
  const PlanarBandCase c = GetParam();
  PlanarBuffer out(640, 480), from(640, 480), to(640, 480);
  from.Fill(100, 100, 100);
  to.Fill(200, 200, 200);
  RenderPlanarChecked(kLinearWipe, out, from, to, PositionForSweep(1685, 700), 1);
  const int32_t y = 100;
  const int32_t x = 700 - y - c.d;
  ASSERT_GE(x, 0);
  ASSERT_LT(x, 640);
  EXPECT_EQ(out.Y(x, y), c.luma) << "D = " << c.d;
}

// g = trunc(D x 0.70710677). g = 200 gives l = 127.5 and 150 (an integer
// /255 blend with weight 127 would give 149); D = 565 has g = 399,
// l = 254.3625 and 199.75; D = 566 and 567 have g = 400, D = 568 g = 401.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, LinearWipePlanarBand,
    ::testing::Values(PlanarBandCase{-3, 100}, PlanarBandCase{-2, 100},
                      PlanarBandCase{-1, 100}, PlanarBandCase{0, 100},
                      PlanarBandCase{283, 150}, PlanarBandCase{565, 199},
                      PlanarBandCase{566, 200}, PlanarBandCase{567, 200},
                      PlanarBandCase{568, 200}, PlanarBandCase{590, 200}));

TEST(LinearWipePlanar, LowEndOfTheBandRisesFromZero) {
  // "from" 0 and "to" 255 show l itself: D = 2 has g = 1 (l = 0.6375),
  // D = 3 g = 2 (l = 1.275), D = 4 g = 2.
  PlanarBuffer out(640, 480), from(640, 480), to(640, 480);
  from.Fill(0, 0, 0);
  to.Fill(255, 255, 255);
  RenderPlanarChecked(kLinearWipe, out, from, to, PositionForSweep(1685, 700), 1);
  // Row 100, where D = 600 - x.
  EXPECT_EQ(out.Y(600 - 2, 100), 0);
  EXPECT_EQ(out.Y(600 - 3, 100), 1);
  EXPECT_EQ(out.Y(600 - 200, 100), 89);  // g = 141, l = 89.8875
}

TEST(LinearWipePlanar, ChromaTakesTheEvenPixelOfItsBlock) {
  // With the same values in all planes, chroma sample (cx, cy) must equal
  // the luma of pixel (2cx, 2cy) everywhere, band included.
  PlanarBuffer out(301, 181), from(301, 181), to(301, 181);
  from.Fill(7, 7, 7);
  to.Fill(250, 250, 250);
  for (double position : {0.2, 0.35, 0.5}) {
    RenderPlanarChecked(kLinearWipe, out, from, to, position, 1);
    int32_t bandSamples = 0;
    for (int32_t cy = 0; cy < out.chromaHeight(); ++cy) {
      for (int32_t cx = 0; cx < out.chromaWidth(); ++cx) {
        ASSERT_EQ(out.U(cx, cy), out.Y(2 * cx, 2 * cy)) << cx << "," << cy;
        ASSERT_EQ(out.V(cx, cy), out.Y(2 * cx, 2 * cy)) << cx << "," << cy;
        if (out.U(cx, cy) != 7 && out.U(cx, cy) != 250) ++bandSamples;
      }
    }
    EXPECT_GT(bandSamples, 100) << position;
  }
}

TEST(LinearWipePlanar, PaddedFramesMatchUnpaddedOnes) {
  PlanarBuffer out(37, 23), from(37, 23), to(37, 23);
  PlanarScene padded(kLinearWipe, {37, 23, 45, 27},
                     {Pattern(13), Pattern(11), Pattern(12)});
  CopyUsedSamples(padded.from, from);
  CopyUsedSamples(padded.to, to);
  RenderPlanarChecked(kLinearWipe, out, from, to, 0.4, 1);
  padded.RenderChecked(0.4, 1);
  EXPECT_EQ(padded.out.UsedSamples(), out.UsedSamples());
  // Only used samples are written: the padding keeps its bytes.
  padded.ExpectPaddingUntouched();
}

// ------------------------------------------------------ the packed band

struct PackedPixelCase {
  int32_t pictureRow;
  int32_t column;
  uint8_t value;
};

class LinearWipePackedHalfway : public ::testing::TestWithParam<PackedPixelCase> {};

// Halfway at 640 x 480: F = trunc(1685 x 0.5) = 842, g = 842 - y. "from"
// 100, "to" 200, so a weight m gives (200m + 100(255 - m)) >> 8.
TEST_P(LinearWipePackedHalfway, WeighsWithIntegerSteps) {
  const PackedPixelCase c = GetParam();
  PackedBuffer out(640, 480), from(640, 480), to(640, 480);
  from.Fill(100);
  to.Fill(200);
  RenderPackedChecked(kLinearWipe, out, from, to, 0.5, 1);
  for (int byte = 0; byte < 4; ++byte) {
    EXPECT_EQ(out.AtPicture(c.column, c.pictureRow)[byte], c.value)
        << "row " << c.pictureRow << " column " << c.column;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Columns, LinearWipePackedHalfway,
    ::testing::Values(
        // Row 0: n = 277 columns of "to", then the band to the right edge.
        PackedPixelCase{0, 0, 200}, PackedPixelCase{0, 276, 200},
        PackedPixelCase{0, 277, 199},  // D = 565, m = 255
        PackedPixelCase{0, 278, 199},  // D = 564, m = 255
        PackedPixelCase{0, 279, 198},  // D = 563, m = 254
        PackedPixelCase{0, 442, 170},  // D = 400, m = 181
        PackedPixelCase{0, 639, 135},  // D = 203, m = 91
        // Row 250: n = 27 >= 0, so every column right of the band is
        // blended with weight 0, one below "from".
        PackedPixelCase{250, 26, 200}, PackedPixelCase{250, 27, 199},
        PackedPixelCase{250, 590, 99},  // D = 2, m = 0
        PackedPixelCase{250, 591, 99},  // D = 1
        PackedPixelCase{250, 639, 99},  // D = -47
        // Row 300: g = 542 < 565, no "to" yet: the band ends at column
        // g - 2 and the rest keeps "from" exactly.
        PackedPixelCase{300, 0, 195},   // D = 542, m = 245
        PackedPixelCase{300, 540, 99},  // D = 2, m = 0
        PackedPixelCase{300, 541, 100}, PackedPixelCase{300, 639, 100},
        // Row 479: g = 363.
        PackedPixelCase{479, 361, 99}, PackedPixelCase{479, 362, 100}));

TEST(LinearWipePacked, WeightsFallBy181Over400PerColumn) {
  // "from" 0 and "to" 255 show the weight m as (255 x m) >> 8 = m - 1.
  // Halfway at 640 x 480, picture row 0 has D = 842 - x.
  PackedBuffer out(640, 480), from(640, 480), to(640, 480);
  from.Fill(0);
  to.Fill(255);
  RenderPackedChecked(kLinearWipe, out, from, to, 0.5, 1);
  const struct {
    int32_t d;
    int32_t weight;
  } cases[] = {{565, 255}, {564, 255}, {563, 254}, {562, 254}, {561, 253},
               {400, 181}, {399, 180}, {300, 135}, {203, 91}};
  for (const auto& c : cases) {
    EXPECT_EQ(out.AtPicture(842 - c.d, 0)[2], c.weight - 1) << "D = " << c.d;
  }
}

TEST(LinearWipeRenderers, BandsDifferAtTheirEnds) {
  // The same 640 x 480 frame at F = 700: the planar band reaches
  // D = -1 and leaves "from" exact; the packed one blends D <= 1 with weight
  // 0 in rows where "to" has begun and so drops "from" by one.
  PlanarBuffer pout(640, 480), pfrom(640, 480), pto(640, 480);
  pfrom.Fill(100, 100, 100);
  pto.Fill(200, 200, 200);
  PackedBuffer kout(640, 480), kfrom(640, 480), kto(640, 480);
  kfrom.Fill(100);
  kto.Fill(200);
  const double position = PositionForSweep(1685, 700);
  RenderPlanarChecked(kLinearWipe, pout, pfrom, pto, position, 1);
  RenderPackedChecked(kLinearWipe, kout, kfrom, kto, position, 1);
  // D = 1 in row 100.
  EXPECT_EQ(pout.Y(700 - 100 - 1, 100), 100);
  EXPECT_EQ(kout.AtPicture(700 - 100 - 1, 100)[0], 99);
  // D = 565: planar 199.75 truncated, packed (200 x 255) >> 8.
  EXPECT_EQ(pout.Y(700 - 565, 0), 199);
  EXPECT_EQ(kout.AtPicture(700 - 565, 0)[0], 199);
}

// ------------------------------------------------- reported bytes per row

// A padded image: rows of `stride` bytes, the picture `width` pixels wide.
struct PaddedImage {
  PackedBuffer memory;  // rows of width + extraPixels pixels
  ImageHandle handle;
  int32_t width;
  int32_t stride;

  PaddedImage(int32_t width, int32_t height, int32_t extraPixels)
      : memory(width + extraPixels, height),
        handle(ImageWrap(width, height, memory.bits(), 4 * (width + extraPixels))),
        width(width),
        stride(4 * (width + extraPixels)) {}
  ~PaddedImage() { ImageFree(handle); }
  uint8_t* AtMemory(int32_t x, int32_t memoryRow) {
    return memory.bits() + static_cast<size_t>(stride) * memoryRow + 4 * x;
  }
};

TEST(LinearWipePacked, StepsByTheReportedBytesPerRow) {
  const int32_t width = 600, height = 200;
  PaddedImage out(width, height, 5), from(width, height, 5), to(width, height, 5);
  from.memory.FillPattern(21);
  to.memory.FillPattern(22);
  out.memory.FillPattern(23);
  const std::vector<uint8_t> outBefore = out.memory.Bytes();
  // The same pictures with rows of exactly 4 x width bytes.
  PackedBuffer plainOut(width, height), plainFrom(width, height),
      plainTo(width, height);
  for (int32_t r = 0; r < height; ++r) {
    std::memcpy(plainFrom.AtMemory(0, r), from.AtMemory(0, r), 4 * width);
    std::memcpy(plainTo.AtMemory(0, r), to.AtMemory(0, r), 4 * width);
  }
  for (double position : {0.0, 0.3, 0.5, 0.8, 1.0}) {
    RunPacked(out.handle, from.handle, to.handle, position, 1);
    RenderPackedChecked(kLinearWipe, plainOut, plainFrom, plainTo, position, 1);
    for (int32_t r = 0; r < height; ++r) {
      ASSERT_EQ(std::memcmp(out.AtMemory(0, r), plainOut.AtMemory(0, r), 4 * width),
                0)
          << "memory row " << r << " at " << position;
    }
  }
  // The bytes between rows belong to no pixel and are left alone.
  const std::vector<uint8_t> outAfter = out.memory.Bytes();
  for (size_t i = 0; i < outAfter.size(); ++i) {
    if (i % out.stride >= static_cast<size_t>(4 * width)) {
      ASSERT_EQ(outAfter[i], outBefore[i]) << "byte " << i;
    }
  }
  EXPECT_TRUE(out.memory.GuardsIntact());
  EXPECT_TRUE(from.memory.GuardsIntact());
  EXPECT_TRUE(to.memory.GuardsIntact());
}

TEST(LinearWipePacked, DrawsNothingForBytesPerRowShorterThanARow) {
  // Rows closer than 4 x width would overlap, and zero or a negative value
  // would step out of the pixel memory.
  for (int32_t stride : {4 * 64 - 4, 4, 0, -4, -4 * 64, INT32_MIN}) {
    PackedBuffer out(64, 48), from(64, 48), to(64, 48);
    from.FillPattern(1);
    to.FillPattern(2);
    out.FillPattern(3);
    ImageSetStride(out.handle(), stride);
    const std::vector<uint8_t> before = out.Bytes();
    RenderPackedChecked(kLinearWipe, out, from, to, 0.5, 1);
    EXPECT_EQ(out.Bytes(), before) << "stride " << stride;
  }
}

}  // namespace
}  // namespace erasefx::testing

#include "tests/support/simd_levels.h"

namespace erasefx::testing {
namespace {

// ---- Every vector level draws the same picture -------------------------------

// Band runs of every length a row can cut, odd sizes, padded strides and
// positions outside the range.
TEST(LinearWipeLevels, PlanarPictureIsTheSameAtEveryLevel) {
  struct Case {
    int32_t width, height, padY, padU;
    double position;
  };
  const Case cases[] = {{1, 1, 0, 0, 0.5},      {9, 7, 3, 1, 0.5},
                        {640, 480, 0, 0, 0.5},  {641, 33, 5, 2, 0.25},
                        {1920, 3, 0, 0, 0.9},   {37, 600, 1, 1, 0.7},
                        {300, 200, 0, 0, -0.1}, {300, 200, 0, 0, 1.3},
                        {1000, 1, 0, 0, 0.3}};
  for (const Case& c : cases) {
    std::vector<uint8_t> plain;
    for (SimdLevel level : AvailableSimdLevels()) {
      const ScopedSimdLevel forced(level);
      PlanarBuffer out(c.width, c.height, c.width + c.padY,
                       (c.width + 1) / 2 + c.padU),
          from(c.width, c.height, c.width + c.padY, (c.width + 1) / 2 + c.padU),
          to(c.width, c.height, c.width + c.padY, (c.width + 1) / 2 + c.padU);
      from.FillPattern(41);
      to.FillPattern(42);
      out.FillPattern(43);
      RenderPlanarChecked(kLinearWipe, out, from, to, c.position, 1);
      if (level == SimdLevel::kPlain) {
        plain = out.AllBytes();
      } else {
        EXPECT_EQ(out.AllBytes(), plain) << SimdLevelName(level) << " " << c.width
                                         << "x" << c.height << " at " << c.position;
      }
    }
  }
}

}  // namespace
}  // namespace erasefx::testing
