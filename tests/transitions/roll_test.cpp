// Roll through the table's renderer pointers, on guarded frames: the shading
// offsets and roll widths, the mirrored planar roll against the in-place
// packed roll, the chroma rules and strides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "tests/support/frames.h"
#include "tests/support/plugin.h"
#include "tests/support/scene.h"

namespace erasefx::testing {
namespace {

// Shading offsets of a roll 32 columns wide, column 0 to 31.
constexpr int kDelta32[32] = {-100, -87, -75, -62, -50, -37, -25, -12, 0,   12, 25,
                              37,   50,  62,  75,  87,  100, 87,  75,  62,  50, 37,
                              25,   12,  0,   -12, -25, -37, -50, -62, -75, -87};

int Clamp235(int v) { return std::clamp(v, 0, 235); }

struct PlanarRoll : PlanarScene {
  PlanarRoll(int32_t w, int32_t h, int32_t strideY = 0, int32_t strideU = 0,
             int32_t strideV = 0)
      : PlanarScene(kRoll, {w, h, strideY, strideU, strideV},
                    {Pattern(11), Pattern(12), Pattern(13)}) {}

  void Render(double position, double duration) {
    RenderChecked(position, duration);
  }

  // Leading columns of luma row y that hold the "to" samples: the boundary X
  // when "from" and "to" are filled with different values.
  int32_t Boundary(int32_t y = 0) const {
    int32_t x = 0;
    while (x < out.width() && out.Y(x, y) == to.Y(x, y)) ++x;
    return x;
  }
};

struct PackedRoll : PackedScene {
  PackedRoll(int32_t w, int32_t h)
      : PackedScene(kRoll, {w, h}, {Pattern(21), Pattern(22), Pattern(23)}) {}

  void Render(double position, double duration) {
    RenderChecked(position, duration);
  }

  int32_t Boundary(int32_t memoryRow = 0) const {
    int32_t x = 0;
    while (x < out.width() &&
           std::equal(out.AtMemory(x, memoryRow), out.AtMemory(x, memoryRow) + 4,
                      to.AtMemory(x, memoryRow))) {
      ++x;
    }
    return x;
  }
};

// ---- shading offsets and roll widths ----

// At the midpoint of a 200-pixel-wide transition X = 100 and the roll is 32
// columns wide; with "from" of one value the roll shows that value plus the
// column's offset.
TEST(RollShading, PlanarRollShowsTheOffsetTable) {
  PlanarRoll roll(200, 4);
  roll.from.Fill(120, 60, 70);
  roll.to.Fill(30, 90, 100);
  roll.Render(0.5, 1);
  ASSERT_EQ(roll.Boundary(), 100);
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t j = 0; j < 32; ++j) {
      EXPECT_EQ(roll.out.Y(100 + j, y), 120 + kDelta32[j]) << "j " << j;
    }
    EXPECT_EQ(roll.out.Y(132, y), 120);
    EXPECT_EQ(roll.out.Y(199, y), 120);
  }
}

TEST(RollShading, PackedRollShowsTheOffsetTableInTheColourBytes) {
  PackedRoll roll(200, 3);
  FillPixels(roll.from, 120, 77);
  FillPixels(roll.to, 30, 99);
  roll.Render(0.5, 1);
  for (int32_t r = 0; r < 3; ++r) {
    ASSERT_EQ(roll.Boundary(r), 100);
    for (int32_t j = 0; j < 32; ++j) {
      const uint8_t* p = roll.out.AtMemory(100 + j, r);
      for (int c = 0; c < 3; ++c) EXPECT_EQ(p[c], 120 + kDelta32[j]) << "j " << j;
      EXPECT_EQ(p[3], 77);
    }
    EXPECT_EQ(roll.out.AtMemory(132, r)[0], 120);
  }
}

// The shaded value is clamped to 0..235: 250 at an offset of 0 becomes 235.
TEST(RollShading, ShadedSamplesStayWithin0And235) {
  struct Case {
    uint8_t value;
    int32_t column;  // j
    uint8_t shaded;
  };
  const Case cases[] = {{250, 8, 235}, {250, 24, 235}, {250, 0, 150}, {250, 16, 235},
                        {50, 0, 0},    {50, 4, 0},     {50, 16, 150}, {0, 8, 0}};
  for (const Case& c : cases) {
    PlanarRoll planar(200, 2);
    planar.from.Fill(c.value, 60, 70);
    planar.to.Fill(c.value == 30 ? 31 : 30, 90, 100);
    planar.Render(0.5, 1);
    EXPECT_EQ(planar.out.Y(100 + c.column, 1), c.shaded)
        << int(c.value) << " j " << c.column;
    PackedRoll packed(200, 2);
    FillPixels(packed.from, c.value, 255);
    FillPixels(packed.to, 30, 0);
    packed.Render(0.5, 1);
    EXPECT_EQ(packed.out.AtMemory(100 + c.column, 1)[2], c.shaded);
    EXPECT_EQ(packed.out.AtMemory(100 + c.column, 1)[3], 255);
  }
}

// Width of the roll at the midpoint: the columns from X on that differ from
// a uniform "from" (its last column always has a negative offset).
int32_t MeasuredPlanarRollWidth(PlanarRoll& roll) {
  const int32_t x0 = roll.Boundary();
  int32_t last = x0 - 1;
  for (int32_t x = x0; x < roll.out.width(); ++x) {
    if (roll.out.Y(x, 0) != 120) last = x;
  }
  return last - x0 + 1;
}

int32_t MeasuredPackedRollWidth(PackedRoll& roll) {
  const int32_t x0 = roll.Boundary();
  int32_t last = x0 - 1;
  for (int32_t x = x0; x < roll.out.width(); ++x) {
    if (roll.out.AtMemory(x, 0)[0] != 120) last = x;
  }
  return last - x0 + 1;
}

TEST(RollWidth, FollowsThePictureWidthClasses) {
  const std::pair<int32_t, int32_t> classes[] = {{299, 32}, {300, 48}, {399, 48},
                                                 {400, 56}, {599, 56}, {600, 64},
                                                 {799, 64}, {800, 78}, {1920, 78}};
  for (const auto& [width, rollWidth] : classes) {
    PlanarRoll planar(width, 2);
    planar.from.Fill(120, 60, 70);
    planar.to.Fill(30, 90, 100);
    planar.Render(0.5, 1);
    EXPECT_EQ(MeasuredPlanarRollWidth(planar), rollWidth) << "width " << width;
    PackedRoll packed(width, 2);
    FillPixels(packed.from, 120, 0);
    FillPixels(packed.to, 30, 0);
    packed.Render(0.5, 1);
    EXPECT_EQ(MeasuredPackedRollWidth(packed), rollWidth) << "width " << width;
  }
}

// Early on the roll is as wide as the uncovered part: at a quarter of the
// way X is 9 for W = 400 and the roll covers columns 9 to 17.
TEST(RollWidth, EarlyTheRollIsAsWideAsTheUncoveredPart) {
  PlanarRoll planar(400, 2);
  planar.from.Fill(120, 60, 70);
  planar.to.Fill(30, 90, 100);
  planar.Render(0.25, 1);
  EXPECT_EQ(planar.Boundary(), 9);
  EXPECT_EQ(MeasuredPlanarRollWidth(planar), 9);
  PackedRoll packed(400, 2);
  FillPixels(packed.from, 120, 0);
  FillPixels(packed.to, 30, 0);
  packed.Render(0.25, 1);
  EXPECT_EQ(packed.Boundary(), 9);
  EXPECT_EQ(MeasuredPackedRollWidth(packed), 9);
}

// X = 1 (W = 40 at a quarter of the way): the roll is column 1 alone, with
// offset -100; its mirror source is column 1 itself.
TEST(RollWidth, AtBoundaryOneTheRollIsOneDarkenedColumn) {
  PlanarRoll planar(40, 3);
  planar.Render(0.25, 1);
  PackedRoll packed(40, 3);
  packed.Render(0.25, 1);
  for (int32_t y = 0; y < 3; ++y) {
    EXPECT_EQ(planar.out.Y(0, y), planar.to.Y(0, y));
    EXPECT_EQ(planar.out.Y(1, y), std::max(planar.from.Y(1, y) - 100, 0));
    for (int32_t x = 2; x < 40; ++x)
      EXPECT_EQ(planar.out.Y(x, y), planar.from.Y(x, y));
    const uint8_t* p = packed.out.AtMemory(1, y);
    const uint8_t* source = packed.from.AtMemory(1, y);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(p[c], std::max(source[c] - 100, 0));
    EXPECT_EQ(p[3], source[3]);
    EXPECT_TRUE(std::equal(packed.out.AtMemory(0, y), packed.out.AtMemory(0, y) + 4,
                           packed.to.AtMemory(0, y)));
  }
}

// Near the right edge (X = 195 of 200) the roll is cut after column 199.
TEST(RollWidth, NearTheRightEdgeTheRollIsCut) {
  PlanarRoll planar(200, 2);
  planar.from.Fill(120, 60, 70);
  planar.to.Fill(30, 90, 100);
  planar.Render(0.75, 1);
  ASSERT_EQ(planar.Boundary(), 195);
  for (int32_t j = 0; j < 5; ++j)
    EXPECT_EQ(planar.out.Y(195 + j, 1), 120 + kDelta32[j]);
  PackedRoll packed(200, 2);
  FillPixels(packed.from, 120, 0);
  FillPixels(packed.to, 30, 0);
  packed.Render(0.75, 1);
  ASSERT_EQ(packed.Boundary(), 195);
  for (int32_t j = 0; j < 5; ++j)
    EXPECT_EQ(packed.out.AtMemory(195 + j, 1)[0], 120 + kDelta32[j]);
}

// ---- what the roll shows ----

// Planar: the roll mirrors "from" about X (column X + j shows X - j);
// packed: the roll shades "from" in place. Outside the roll both show "to"
// left of X and "from" right of the roll.
TEST(RollContent, PlanarMirrorsAboutTheBoundaryPackedShadesInPlace) {
  PlanarRoll planar(200, 4);
  planar.Render(0.5, 1);
  PackedRoll packed(200, 4);
  packed.Render(0.5, 1);
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 0; x < 100; ++x)
      EXPECT_EQ(planar.out.Y(x, y), planar.to.Y(x, y));
    for (int32_t j = 0; j < 32; ++j) {
      EXPECT_EQ(planar.out.Y(100 + j, y),
                Clamp235(planar.from.Y(100 - j, y) + kDelta32[j]))
          << "j " << j;
      const uint8_t* p = packed.out.AtMemory(100 + j, y);
      const uint8_t* source = packed.from.AtMemory(100 + j, y);
      for (int c = 0; c < 3; ++c) EXPECT_EQ(p[c], Clamp235(source[c] + kDelta32[j]));
      EXPECT_EQ(p[3], source[3]);
    }
    for (int32_t x = 132; x < 200; ++x)
      EXPECT_EQ(planar.out.Y(x, y), planar.from.Y(x, y));
    const size_t rowBytes = packed.out.rowBytes();
    EXPECT_TRUE(std::equal(packed.out.AtMemory(0, y), packed.out.AtMemory(100, y),
                           packed.to.AtMemory(0, y)));
    EXPECT_TRUE(std::equal(packed.out.AtMemory(132, y),
                           packed.out.AtMemory(0, y) + rowBytes,
                           packed.from.AtMemory(132, y)));
  }
}

// Planar chroma for odd X (W = 201, X = 101): samples left of X/2 = 50 are
// "to"; roll sample i (50 to 66) is the unshaded "from" sample 101 - i, so
// the shared sample 50 ends with "from" sample 51; the rest is "from".
TEST(RollContent, PlanarChromaForAnOddBoundary) {
  PlanarRoll planar(201, 6);
  planar.Render(0.5, 1);
  ASSERT_EQ(planar.Boundary(), 101);
  for (int32_t cy = 0; cy < 3; ++cy) {
    for (int32_t i = 0; i < 101; ++i) {
      const int32_t source = i < 50 ? i : (i <= 66 ? 101 - i : i);
      const PlanarBuffer& clip = i < 50 ? planar.to : planar.from;
      EXPECT_EQ(planar.out.U(i, cy), clip.U(source, cy)) << "U " << i << "," << cy;
      EXPECT_EQ(planar.out.V(i, cy), clip.V(source, cy)) << "V " << i << "," << cy;
    }
  }
}

// W even and X = W - 1 (W = 40 at three quarters of the way): the roll is
// column 39 alone, and its chroma source (2X - x + 1) / 2 would be sample 20,
// one past the row. It stays at the last used sample, 19. On a frame of
// minimal strides the last chroma row ends at its plane's end, so a read
// past it would reach the guard.
TEST(RollContent, ChromaSourceOfTheLastColumnStaysInsideTheRow) {
  PlanarRoll planar(40, 5);
  planar.Render(0.75, 1);
  ASSERT_EQ(planar.Boundary(), 39);
  for (int32_t cy = 0; cy < 3; ++cy) {
    for (int32_t i = 0; i < 19; ++i)
      EXPECT_EQ(planar.out.U(i, cy), planar.to.U(i, cy));
    EXPECT_EQ(planar.out.U(19, cy), planar.from.U(19, cy));
    EXPECT_EQ(planar.out.V(19, cy), planar.from.V(19, cy));
  }
  for (int32_t y = 0; y < 5; ++y) {
    EXPECT_EQ(planar.out.Y(39, y), std::max(planar.from.Y(39, y) - 100, 0));
  }
}

// ---- strides ----

// Padded frames draw the same used samples as frames of minimal strides.
TEST(RollStrides, PaddedFramesDrawTheSamePicture) {
  for (const double position : {0.0, 0.1, 0.3, 0.5, 0.75, 0.97, 1.0}) {
    PlanarRoll minimal(301, 7);
    PlanarRoll padded(301, 7, 333, 170, 170);
    CopyUsedSamples(minimal.from, padded.from);
    CopyUsedSamples(minimal.to, padded.to);
    minimal.Render(position, 1);
    padded.Render(position, 1);
    EXPECT_EQ(padded.out.UsedSamples(), minimal.out.UsedSamples()) << position;
  }
}

// Only the copy of the uncovered "from" part steps the V plane by strideV;
// the "to" part and the roll step it by strideU. At the start the whole V
// plane is that copy.
TEST(RollStrides, StrideVStepsTheFromPartOfTheVPlane) {
  PlanarRoll planar(64, 6, 0, 40, 48);
  planar.Render(0, 1);
  EXPECT_EQ(planar.out.UsedSamples(), planar.from.UsedSamples());
}

// Mid-transition (W = 128: X = 64, roll columns 64 to 95, chroma samples 32
// to 47) the last chroma row is written by no later row, so each addressing
// shows in full: the "to" part and the roll by strideU, the rest by strideV.
TEST(RollStrides, StrideVAndStrideUMeetInTheLastChromaRow) {
  constexpr int32_t kStrideU = 70, kStrideV = 80, kLastRow = 2;
  PlanarRoll planar(128, 6, 0, kStrideU, kStrideV);
  planar.Render(0.5, 1);
  ASSERT_EQ(planar.Boundary(), 64);
  const uint8_t* out = planar.out.frame()->planeV;
  const uint8_t* from = planar.from.frame()->planeV;
  const uint8_t* to = planar.to.frame()->planeV;
  const int32_t rowU = kStrideU * kLastRow, rowV = kStrideV * kLastRow;
  for (int32_t i = 0; i < 32; ++i) EXPECT_EQ(out[rowU + i], to[rowU + i]) << i;
  for (int32_t i = 32; i < 48; ++i)
    EXPECT_EQ(out[rowU + i], from[rowU + 64 - i]) << i;
  for (int32_t i = 48; i < 64; ++i) EXPECT_EQ(out[rowV + i], from[rowV + i]) << i;
  for (int32_t i = 0; i < 64; ++i) {
    const int32_t source = i < 32 ? i : (i < 48 ? 64 - i : i);
    EXPECT_EQ(planar.out.U(i, kLastRow),
              (i < 32 ? planar.to : planar.from).U(source, kLastRow))
        << i;
  }
}

// A strideV shorter than a chroma row describes no frame: while "from"
// still shows, nothing is drawn.
TEST(RollStrides, ShortStrideVDrawsNothing) {
  for (const double position : {0.0, 0.5}) {
    PlanarRoll planar(64, 6, 0, 32, 31);
    const std::vector<uint8_t> before = planar.out.AllBytes();
    planar.Render(position, 1);
    EXPECT_EQ(planar.out.AllBytes(), before) << position;
  }
}

}  // namespace
}  // namespace erasefx::testing
