// Erase through the table's pointers, on guarded frames. With "from" all 0
// and "to" all 255, a planar sample equals the weight of "to" at its column
// and a packed byte equals (255 * w) >> 8, so the band's weights can be read
// straight off the output.
#include <gtest/gtest.h>

#include "frame/counts.h"
#include "frame/progress.h"
#include "tests/support/frames.h"
#include "tests/support/plugin.h"
#include "tests/support/scene.h"

namespace erasefx::testing {
namespace {

// Three zeroed frames of one geometry; each test fills them. Every render
// checks guards and inputs.
struct PlanarCase : PlanarScene {
  PlanarCase(int32_t w, int32_t h, int32_t strideY = 0, int32_t strideU = 0)
      : PlanarScene(kErase, {w, h, strideY, strideU}, {}) {}
  void Render(const TransParams& params) { RenderChecked(params); }
};

struct PackedCase : PackedScene {
  PackedCase(int32_t w, int32_t h) : PackedScene(kErase, {w, h}, {}) {}
  void Render(const TransParams& params) { RenderChecked(params); }
};

// A position of duration 1 at which the planar edge lands on `edge`:
// L = trunc((W + 100) * eased + 0.5) grows with the position on [0, 1].
double PlanarPositionForEdge(int32_t width, int32_t edge) {
  double low = 0.0, high = 1.0;
  for (int i = 0; i < 200; ++i) {
    const double mid = (low + high) / 2;
    if (ToCount((width + 100.0) * EasedPosition(mid, 1.0) / 1.0) < edge) low = mid;
    else high = mid;
  }
  return high;
}

std::vector<int> PlanarLumaRow(const PlanarBuffer& frame, int32_t y) {
  std::vector<int> row;
  for (int32_t x = 0; x < frame.width(); ++x) row.push_back(frame.Y(x, y));
  return row;
}

TEST(ErasePlanar, HalfwayBandWeights) {
  PlanarCase c(640, 4);
  c.from.Fill(0, 0, 0);
  c.to.Fill(255, 255, 255);
  c.Render(MakeParams(0.5, 1.0));  // eased fraction exactly 0.5: L = 370
  for (int32_t y = 0; y < 4; ++y) {
    const std::vector<int> row = PlanarLumaRow(c.out, y);
    EXPECT_EQ(row[0], 255);
    EXPECT_EQ(row[269], 255);
    EXPECT_EQ(row[270], 255);
    EXPECT_EQ(row[271], 252);
    EXPECT_EQ(row[369], 2);
    EXPECT_EQ(row[370], 0);
    EXPECT_EQ(row[639], 0);
  }
  // Chroma sample c takes the weight of column 2c.
  EXPECT_EQ(c.out.U(135, 0), 255);  // column 270
  EXPECT_EQ(c.out.U(136, 1), (370 - 272) * 255 / 100);
  EXPECT_EQ(c.out.V(184, 1), (370 - 368) * 255 / 100);
  EXPECT_EQ(c.out.V(185, 0), 0);
}

TEST(ErasePlanar, BandEnteringAndLeaving) {
  struct Case {
    int32_t edge;
    int x;
    int weight;
  };
  for (const Case k :
       {Case{50, 0, 127}, Case{50, 49, 2}, Case{50, 50, 0}, Case{700, 599, 255},
        Case{700, 600, 255}, Case{700, 639, 155}}) {
    PlanarCase c(640, 2);
    c.from.Fill(0, 0, 0);
    c.to.Fill(255, 255, 255);
    c.Render(MakeParams(PlanarPositionForEdge(640, k.edge), 1.0));
    EXPECT_EQ(c.out.Y(k.x, 1), k.weight) << "L " << k.edge << " x " << k.x;
  }
}

TEST(ErasePlanar, OddWidthChromaTakesEvenColumns) {
  PlanarCase c(5, 3);
  c.from.Fill(0, 0, 0);
  c.to.Fill(255, 255, 255);
  c.Render(MakeParams(PlanarPositionForEdge(5, 50), 1.0));
  // Weights of pixels 0, 2 and 4 for L = 50.
  EXPECT_EQ(c.out.U(0, 1), 127);
  EXPECT_EQ(c.out.U(1, 1), 122);
  EXPECT_EQ(c.out.U(2, 1), 117);
  EXPECT_EQ(c.out.V(2, 0), 117);
  EXPECT_EQ(c.out.Y(1, 2), 124);
}

TEST(ErasePlanar, PaddedFrameKeepsItsPadding) {
  PlanarCase c(21, 7, 32, 16);
  c.from.FillPattern(3);
  c.to.FillPattern(4);
  c.out.Fill(77, 77, 77);
  c.Render(MakeParams(1.0, 1.0));  // L = W + 100: every used sample is "to"
  for (int32_t y = 0; y < 7; ++y) {
    for (int32_t x = 0; x < 21; ++x) ASSERT_EQ(c.out.Y(x, y), c.to.Y(x, y));
    for (int32_t x = 21; x < 32; ++x) ASSERT_EQ(c.out.Y(x, y), 77) << "padding";
  }
  for (int32_t cy = 0; cy < 4; ++cy) {
    for (int32_t cx = 0; cx < 11; ++cx) ASSERT_EQ(c.out.U(cx, cy), c.to.U(cx, cy));
    for (int32_t cx = 11; cx < 16; ++cx) ASSERT_EQ(c.out.V(cx, cy), 77) << "padding";
  }
}

// Packed weights w show as (255 * w) >> 8 with "to" 255 and "from" 0.
int PackedByte(int weight) { return (255 * weight) >> 8; }

TEST(ErasePacked, BandWeightsAreMeasuredFromTheVisibleEnd) {
  struct Case {
    double position;
    int x;
    int value;
  };
  // Linear fraction of 740: L = position exactly.
  for (const Case k :
       {Case{370, 269, 255}, Case{370, 270, PackedByte(255)},
        Case{370, 271, PackedByte(252)}, Case{370, 369, PackedByte(2)},
        Case{370, 370, 0}, Case{50, 0, 0}, Case{50, 49, 0}, Case{700, 599, 255},
        Case{700, 600, PackedByte(102)}, Case{700, 639, PackedByte(2)}}) {
    PackedCase c(640, 3);
    c.from.Fill(0);
    c.to.Fill(255);
    c.Render(MakeParams(k.position, 740));
    for (int32_t row = 0; row < 3; ++row) {
      for (int byte = 0; byte < 4; ++byte) {
        EXPECT_EQ(c.out.AtMemory(k.x, row)[byte], k.value)
            << "L " << k.position << " x " << k.x;
      }
    }
  }
}

}  // namespace
}  // namespace erasefx::testing
