// Roll_right_top through the table's renderer pointers, on guarded frames:
// the ends (corner size V at the end of 1920 x 1080 and 720 x 576), the fold
// line's own pixels in the two renderers, the fold shading, the shadow, the
// flap's mirrored content and strides.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "tests/support/frames.h"
#include "tests/support/plugin.h"
#include "tests/support/scene.h"

namespace erasefx::testing {
namespace {

// No shadowed 200 (200 k / T for T of 8, 12, 20 or 28) equals 51.
constexpr uint8_t kFromLuma = 200, kToLuma = 51;
constexpr uint8_t kFromFourth = 77, kToFourth = 99;

struct PlanarFold : PlanarScene {
  PlanarFold(int32_t w, int32_t h, int32_t strideY = 0, int32_t strideU = 0)
      : PlanarScene(kRollRightTop, {w, h, strideY, strideU},
                    {Pattern(31), Pattern(32), Pattern(33)}) {}

  void FillUniform(uint8_t fromLuma = kFromLuma) {
    from.Fill(fromLuma, 100, 110);
    to.Fill(kToLuma, 180, 190);
  }

  void Render(double position, double duration) {
    RenderChecked(position, duration);
  }

  // Leading luma samples of row y equal to "to".
  int32_t ToRun(int32_t y) const {
    int32_t x = 0;
    while (x < out.width() && out.Y(x, y) == to.Y(x, y)) ++x;
    return x;
  }
};

struct PackedFold : PackedScene {
  PackedFold(int32_t w, int32_t h)
      : PackedScene(kRollRightTop, {w, h}, {Pattern(41), Pattern(42), Pattern(43)}) {
  }

  void FillUniform(uint8_t fromColour = kFromLuma) {
    FillPixels(from, fromColour, kFromFourth);
    FillPixels(to, kToLuma, kToFourth);
  }

  void Render(double position, double duration) {
    RenderChecked(position, duration);
  }

  bool IsTo(int32_t x, int32_t y) const {
    return std::equal(out.AtPicture(x, y), out.AtPicture(x, y) + 4,
                      to.AtPicture(x, y));
  }

  // Leading pixels of picture row y equal to "to".
  int32_t ToRun(int32_t y) const {
    int32_t x = 0;
    while (x < out.width() && IsTo(x, y)) ++x;
    return x;
  }
};

// The fold's corner size V and row Y0 = H - V, read off a planar picture of
// uniform clips: the bottom row's fold column is V - 1, so the bottom row
// shows exactly V "to" samples (V <= W).
struct FoldGeometry {
  int32_t corner, foldRow;
};

FoldGeometry ProbeGeometry(int32_t w, int32_t h, double position) {
  PlanarFold probe(w, h);
  probe.FillUniform();
  probe.Render(position, 1);
  const int32_t corner = probe.ToRun(h - 1);
  EXPECT_LT(corner, w) << "the corner must end inside the picture to be read";
  return FoldGeometry{corner, h - corner};
}

// ---- the two ends ----

// 1920 x 1080 ends with V = 3000 = W + H: every pixel is "to" in both.
TEST(FoldEnds, FullHdEndsOnToInBoth) {
  for (const double duration : {1.0, 40.0}) {
    PlanarFold planar(1920, 1080);
    planar.Render(duration, duration);
    EXPECT_EQ(planar.out.UsedSamples(), planar.to.UsedSamples());
    PackedFold packed(1920, 1080);
    packed.Render(duration, duration);
    EXPECT_EQ(packed.out.Bytes(), packed.to.Bytes());
  }
}

// 720 x 576 ends with V = 1295 = W + H - 1: the top-right pixel lies on the
// fold line. The planar picture is all "to"; in the packed one that pixel is
// a flap pixel whose colour bytes become 16, its fourth byte left "from".
TEST(FoldEnds, Pal720EndsWithTheTopRightPixelOnTheFoldLine) {
  for (const double duration : {1.0, 40.0}) {
    PlanarFold planar(720, 576);
    planar.Render(duration, duration);
    EXPECT_EQ(planar.out.UsedSamples(), planar.to.UsedSamples());
    PackedFold packed(720, 576);
    packed.Render(duration, duration);
    for (int32_t y = 0; y < 576; ++y) {
      for (int32_t x = 0; x < 720; ++x) {
        if (x == 719 && y == 0) continue;
        ASSERT_TRUE(packed.IsTo(x, y)) << x << "," << y;
      }
    }
    const uint8_t* corner = packed.out.AtPicture(719, 0);
    EXPECT_EQ(corner[0], 16);
    EXPECT_EQ(corner[1], 16);
    EXPECT_EQ(corner[2], 16);
    EXPECT_EQ(corner[3], packed.from.AtPicture(719, 0)[3]);
  }
}

// ---- the fold line and its shading ----

// In every row that the fold crosses, the planar triangle ends one column
// later than the packed one: the fold line's pixel is "to" in the planar
// picture and a flap pixel of value 16 in the packed one. The next pixel
// (d = 1) is shaded alike: (200 - 16) * 1024 / (136 * 256) + 16 = 21.
TEST(FoldLine, PlanarCountsItToTheTrianglePackedToTheFlap) {
  PlanarFold planar(200, 180);
  planar.FillUniform();
  planar.Render(0.5, 1);
  PackedFold packed(200, 180);
  packed.FillUniform();
  packed.Render(0.5, 1);
  for (int32_t y = 0; y < 179; ++y) {
    const int32_t fold = packed.ToRun(y);
    ASSERT_EQ(planar.ToRun(y), fold + 1) << "row " << y;
    EXPECT_EQ(packed.out.AtPicture(fold, y)[0], 16);
    EXPECT_EQ(packed.out.AtPicture(fold, y)[3], kFromFourth);
    EXPECT_EQ(planar.out.Y(fold + 1, y), 21);
    EXPECT_EQ(packed.out.AtPicture(fold + 1, y)[1], 21);
  }
}

struct ShadeCase {
  int32_t width;
  uint8_t value;     // the uniform "from" value
  int32_t distance;  // d
  uint8_t shaded;
};

class FoldShading : public ::testing::TestWithParam<ShadeCase> {};

// Row 0 of a picture 180 (W = 200) or 200 (W = 800) rows high, at the
// midpoint: the fold column f is the planar triangle's last column, and the
// flap reaches far beyond the shaded zone.
TEST_P(FoldShading, FlapSampleAtDistanceFromTheFold) {
  const ShadeCase c = GetParam();
  const int32_t height = c.width == 200 ? 180 : 200;
  PlanarFold planar(c.width, height);
  planar.FillUniform(c.value);
  planar.Render(0.5, 1);
  const int32_t fold = planar.ToRun(0) - 1;
  EXPECT_EQ(planar.out.Y(fold + c.distance, 0), c.shaded);
  PackedFold packed(c.width, height);
  packed.FillUniform(c.value);
  packed.Render(0.5, 1);
  ASSERT_EQ(packed.ToRun(0), fold);
  const uint8_t* p = packed.out.AtPicture(fold + c.distance, 0);
  EXPECT_EQ(p[0], c.shaded);
  EXPECT_EQ(p[2], c.shaded);
  EXPECT_EQ(p[3], kFromFourth);
  EXPECT_EQ(packed.out.AtPicture(fold, 0)[0], 16);
}

// B = 136 below 300 columns (shaded while d <= 34), B = 331 from 800 on
// (while d <= 82). Inside the zone the result is capped at 235; a sample
// under 16 rises toward 16 and never drops below 0.
INSTANTIATE_TEST_SUITE_P(
    Values, FoldShading,
    ::testing::Values(ShadeCase{200, 200, 1, 21}, ShadeCase{200, 200, 33, 194},
                      ShadeCase{200, 200, 34, 200}, ShadeCase{200, 200, 35, 200},
                      ShadeCase{800, 200, 1, 18}, ShadeCase{800, 200, 82, 198},
                      ShadeCase{800, 200, 83, 200}, ShadeCase{200, 250, 33, 235},
                      ShadeCase{200, 250, 34, 235}, ShadeCase{200, 250, 35, 250},
                      ShadeCase{800, 250, 82, 235}, ShadeCase{800, 250, 83, 250},
                      ShadeCase{200, 0, 1, 16}, ShadeCase{200, 0, 33, 1},
                      ShadeCase{200, 0, 34, 0}, ShadeCase{200, 0, 35, 0},
                      ShadeCase{200, 10, 1, 16}, ShadeCase{200, 10, 30, 11}));

// ---- the shadow ----

// At full strength (W = 800, row 0 of 200, T = 28) the shadow ramps from 0
// at column V to 27/28 of the value at column V + 27; column V + 28 is
// untouched. The packed shadow leaves the fourth byte alone.
TEST(FoldShadow, FullStrengthRampsFromZeroAtTheFlapEdge) {
  const FoldGeometry g = ProbeGeometry(800, 200, 0.5);
  ASSERT_LT(g.foldRow + 28, 0);
  PlanarFold planar(800, 200);
  planar.FillUniform();
  planar.Render(0.5, 1);
  PackedFold packed(800, 200);
  packed.FillUniform();
  packed.Render(0.5, 1);
  const int32_t v = g.corner;
  EXPECT_EQ(planar.out.Y(v, 0), 0);
  EXPECT_EQ(planar.out.Y(v + 27, 0), 192);
  EXPECT_EQ(planar.out.Y(v + 28, 0), kFromLuma);
  EXPECT_EQ(planar.out.Y(v - 1, 0), kFromLuma);  // the flap's last column
  EXPECT_EQ(packed.out.AtPicture(v, 0)[0], 0);
  EXPECT_EQ(packed.out.AtPicture(v + 27, 0)[2], 192);
  EXPECT_EQ(packed.out.AtPicture(v + 28, 0)[0], kFromLuma);
  for (int32_t j = 0; j < 28; ++j) {
    EXPECT_EQ(packed.out.AtPicture(v + j, 0)[3], kFromFourth);
    EXPECT_EQ(packed.out.AtPicture(v + j, 0)[1], planar.out.Y(v + j, 0));
    if (j > 0) {
      EXPECT_GE(planar.out.Y(v + j, 0), planar.out.Y(v + j - 1, 0));
    }
  }
  // The chroma planes carry no shadow.
  EXPECT_EQ(planar.out.U((v + 1) / 2, 0), 100);
}

// Early on (V well inside a 800 x 400 picture) the shadow starts T rows
// below Y0, where nothing changes yet, and reaches full strength T rows
// later; column V darkens row by row in between (half way: 100 of 200).
TEST(FoldShadow, FadesInOverItsFirstRows) {
  const FoldGeometry g = ProbeGeometry(800, 400, 0.3);
  constexpr int32_t kT = 28;
  ASSERT_GT(g.foldRow, 0);
  ASSERT_LT(g.foldRow + 2 * kT, 400);
  for (const bool packedRenderer : {false, true}) {
    std::vector<int> columnV;  // the shadow's first column, rows Y0 + T - 1 on
    std::vector<int> lastColumn;
    if (packedRenderer) {
      PackedFold packed(800, 400);
      packed.FillUniform();
      packed.Render(0.3, 1);
      for (int32_t y = g.foldRow + kT - 1; y <= g.foldRow + 2 * kT + 1; ++y) {
        columnV.push_back(packed.out.AtPicture(g.corner, y)[0]);
        lastColumn.push_back(packed.out.AtPicture(g.corner + kT - 1, y)[0]);
      }
    } else {
      PlanarFold planar(800, 400);
      planar.FillUniform();
      planar.Render(0.3, 1);
      for (int32_t y = g.foldRow + kT - 1; y <= g.foldRow + 2 * kT + 1; ++y) {
        columnV.push_back(planar.out.Y(g.corner, y));
        lastColumn.push_back(planar.out.Y(g.corner + kT - 1, y));
      }
    }
    EXPECT_EQ(columnV[0], kFromLuma);     // above the shadow
    EXPECT_EQ(columnV[1], kFromLuma);     // its first row: a = 0
    EXPECT_EQ(columnV[1 + kT / 2], 100);  // a = 14
    EXPECT_EQ(columnV[1 + kT], 0);        // a = T
    EXPECT_EQ(columnV[2 + kT], 0);
    EXPECT_EQ(lastColumn[1 + kT], 192);
    for (size_t i = 1; i < columnV.size(); ++i) {
      EXPECT_LE(columnV[i], columnV[i - 1]) << "row " << i;
      EXPECT_LE(lastColumn[i], lastColumn[i - 1]) << "row " << i;
    }
  }
}

// ---- the flap's content ----

// Every pixel against its region, with patterned clips: the corner triangle
// shows "to"; the flap shows "from" at the mirror position (column y - Y0,
// row x + Y0), unshaded beyond the shaded zone (d > 34 at W = 201); the
// packed flap keeps its own fourth byte while d < B = 136 and takes the
// mirror's from there on. Planar chroma follows each block's bottom-right
// pixel (or the last one inside the frame).
class FoldContent : public ::testing::TestWithParam<double> {};

TEST_P(FoldContent, PlanarPixelsFollowTheirRegions) {
  constexpr int32_t kW = 201, kH = 181, kT = 8;
  const double position = GetParam();
  const FoldGeometry g = ProbeGeometry(kW, kH, position);
  PlanarFold planar(kW, kH);
  planar.Render(position, 1);
  const auto& from = planar.from;
  for (int32_t y = 0; y < kH; ++y) {
    for (int32_t x = 0; x < kW; ++x) {
      const uint8_t got = planar.out.Y(x, y);
      const int32_t d = x - (y - g.foldRow);
      const bool below = y > g.foldRow;
      if (below && d <= 0) {
        ASSERT_EQ(got, planar.to.Y(x, y)) << x << "," << y;
      } else if (below && x < g.corner) {
        const uint8_t mirror = from.Y(y - g.foldRow, x + g.foldRow);
        if (d > 34) ASSERT_EQ(got, mirror) << x << "," << y;
        else ASSERT_LE(got, 235) << x << "," << y;
      } else if (x >= g.corner && x < g.corner + kT && y >= g.foldRow + kT) {
        ASSERT_LE(got, from.Y(x, y)) << x << "," << y;  // shadow
      } else {
        ASSERT_EQ(got, from.Y(x, y)) << x << "," << y;
      }
    }
  }
  for (int32_t cy = 0; cy < planar.out.chromaHeight(); ++cy) {
    for (int32_t cx = 0; cx < planar.out.chromaWidth(); ++cx) {
      const int32_t px = std::min(2 * cx + 1, kW - 1),
                    py = std::min(2 * cy + 1, kH - 1);
      const int32_t d = px - (py - g.foldRow);
      const bool below = py > g.foldRow;
      const PlanarBuffer& clip = below && d <= 0 ? planar.to : from;
      int32_t sx = cx, sy = cy;
      if (below && d > 0 && px < g.corner) {
        sx = (py - g.foldRow) / 2;
        sy = (px + g.foldRow) / 2;
      }
      ASSERT_EQ(planar.out.U(cx, cy), clip.U(sx, sy)) << cx << "," << cy;
      ASSERT_EQ(planar.out.V(cx, cy), clip.V(sx, sy)) << cx << "," << cy;
    }
  }
}

TEST_P(FoldContent, PackedPixelsFollowTheirRegions) {
  constexpr int32_t kW = 201, kH = 181, kT = 8, kB = 136;
  const double position = GetParam();
  const FoldGeometry g = ProbeGeometry(kW, kH, position);
  PackedFold packed(kW, kH);
  packed.Render(position, 1);
  for (int32_t y = 0; y < kH; ++y) {
    for (int32_t x = 0; x < kW; ++x) {
      const uint8_t* got = packed.out.AtPicture(x, y);
      const uint8_t* own = packed.from.AtPicture(x, y);
      const int32_t d = x - (y - g.foldRow);
      const bool below = y > g.foldRow;
      if (below && d < 0) {
        ASSERT_TRUE(packed.IsTo(x, y)) << x << "," << y;
      } else if (below && x < g.corner) {
        const uint8_t* mirror = packed.from.AtPicture(y - g.foldRow, x + g.foldRow);
        if (d > 34) {
          ASSERT_TRUE(std::equal(got, got + 3, mirror)) << x << "," << y;
        }
        ASSERT_EQ(got[3], d < kB ? own[3] : mirror[3]) << x << "," << y;
      } else if (x >= g.corner && x < g.corner + kT && y >= g.foldRow + kT) {
        ASSERT_EQ(got[3], own[3]);
        for (int c = 0; c < 3; ++c) ASSERT_LE(got[c], own[c]) << x << "," << y;
      } else {
        ASSERT_TRUE(std::equal(got, got + 4, own)) << x << "," << y;
      }
    }
  }
}

// Y0 above the picture (V = 191 > H), and inside it (V = 134, Y0 = 47, so
// rows 0 to 47 are untouched and the flap reaches d = 133), and a corner
// of 3 pixels with no shadow inside the picture (0.2).
INSTANTIATE_TEST_SUITE_P(Positions, FoldContent, ::testing::Values(0.5, 0.45, 0.2));

// With V beyond the right edge the flap and triangle are cut there and no
// shadow is left: the bottom row is all "to".
TEST(FoldContent, CornerPastTheRightEdgeIsCut) {
  PlanarFold planar(200, 180);
  planar.Render(0.8, 1);
  EXPECT_EQ(planar.ToRun(179), 200);
  PackedFold packed(200, 180);
  packed.Render(0.8, 1);
  EXPECT_EQ(packed.ToRun(179), 200);
}

// ---- strides ----

TEST(FoldStrides, PaddedFramesDrawTheSamePicture) {
  for (const double position : {0.0, 0.2, 0.5, 0.8, 1.0}) {
    PlanarFold minimal(201, 181);
    PlanarFold padded(201, 181, 230, 117);
    CopyUsedSamples(minimal.from, padded.from);
    CopyUsedSamples(minimal.to, padded.to);
    minimal.Render(position, 1);
    padded.Render(position, 1);
    EXPECT_EQ(padded.out.UsedSamples(), minimal.out.UsedSamples()) << position;
  }
}

}  // namespace
}  // namespace erasefx::testing
