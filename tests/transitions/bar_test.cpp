// Bar: bars 32 rows high from the top; "to" is uncovered in place from the
// left, each bar 32 pixels behind the one above it. Every output sample is a
// copy of the "from" or "to" sample at the same place.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/support/frames.h"
#include "tests/support/plugin.h"
#include "tests/support/scene.h"

namespace erasefx::testing {
namespace {

// Three frames of one geometry, inputs patterned, the output pre-filled so
// that unwritten samples and touched padding show.
struct PlanarBars : PlanarScene {
  PlanarBars(int32_t w, int32_t h, int32_t strideY = 0, int32_t strideU = 0)
      : PlanarScene(kBar, {w, h, strideY, strideU},
                    {Pattern(33), Pattern(11), Pattern(22)}) {}
  // Guards intact, inputs unchanged, output padding as it was.
  void ExpectSound() const {
    ExpectInputsUntouched();
    ExpectPaddingUntouched();
  }
  // In picture row y the first toColumns(y) samples are "to", the rest
  // "from"; chroma row cy follows row 2cy and sample c its pixel 2c.
  std::vector<uint8_t> Expected(
      const std::function<int32_t(int32_t)>& toColumns) const {
    std::vector<uint8_t> samples;
    for (int32_t y = 0; y < out.height(); ++y)
      for (int32_t x = 0; x < out.width(); ++x)
        samples.push_back(x < toColumns(y) ? to.Y(x, y) : from.Y(x, y));
    for (int plane = 0; plane < 2; ++plane)
      for (int32_t cy = 0; cy < out.chromaHeight(); ++cy)
        for (int32_t c = 0; c < out.chromaWidth(); ++c) {
          const PlanarBuffer& src = 2 * c < toColumns(2 * cy) ? to : from;
          samples.push_back(plane == 0 ? src.U(c, cy) : src.V(c, cy));
        }
    return samples;
  }
};

struct PackedBars : PackedScene {
  PackedBars(int32_t w, int32_t h)
      : PackedScene(kBar, {w, h}, {Pattern(66), Pattern(44), Pattern(55)}) {}
  void ExpectSound() const { ExpectInputsUntouched(); }
  // The first toColumns(memoryRow) pixels of a memory row are "to".
  std::vector<uint8_t> Expected(
      const std::function<int32_t(int32_t)>& toColumns) const {
    std::vector<uint8_t> bytes;
    for (int32_t row = 0; row < out.height(); ++row)
      for (int32_t x = 0; x < out.width(); ++x) {
        const uint8_t* pixel = (x < toColumns(row) ? to : from).AtMemory(x, row);
        bytes.insert(bytes.end(), pixel, pixel + 4);
      }
    return bytes;
  }
};

// ---- The staircase ---------------------------------------------------------

// 640 x 480 at fraction 0.5: T = (15 + 20) x 32 = 1120 and e = 560, so the
// bars show 560, 528, ... 112 columns of "to", top bar first.
int32_t HalfwayStair640x480(int32_t pictureRow) {
  return 560 - 32 * (pictureRow / 32);
}

struct RowEdge {
  int32_t pictureRow, toColumns;
};
constexpr RowEdge kHalfwayEdges[] = {{0, 560},  {31, 560},  {32, 528},
                                     {63, 528}, {448, 112}, {479, 112}};

TEST(BarPlanar, HalfwayStaircase) {
  PlanarBars scene(640, 480, 672, 352);  // padded rows
  scene.Render(0.5, 1.0);                // eased fraction exactly 0.5
  for (const RowEdge& edge : kHalfwayEdges) {
    const int32_t y = edge.pictureRow;
    EXPECT_EQ(scene.out.Y(edge.toColumns - 1, y), scene.to.Y(edge.toColumns - 1, y))
        << y;
    EXPECT_EQ(scene.out.Y(edge.toColumns, y), scene.from.Y(edge.toColumns, y)) << y;
  }
  EXPECT_EQ(scene.out.UsedSamples(), scene.Expected(HalfwayStair640x480));
  scene.ExpectSound();
}

// The packed renderer walks picture rows: the top bar lies in the last rows
// of memory.
TEST(BarPacked, HalfwayStaircaseRunsFromTheLastMemoryRow) {
  PackedBars scene(640, 480);
  scene.Render(20, 40);  // linear 0.5
  for (const RowEdge& edge : kHalfwayEdges) {
    const int32_t row = 479 - edge.pictureRow;
    for (int byte = 0; byte < 4; ++byte) {
      EXPECT_EQ(scene.out.AtMemory(edge.toColumns - 1, row)[byte],
                scene.to.AtMemory(edge.toColumns - 1, row)[byte])
          << row;
      EXPECT_EQ(scene.out.AtMemory(edge.toColumns, row)[byte],
                scene.from.AtMemory(edge.toColumns, row)[byte])
          << row;
    }
  }
  EXPECT_EQ(scene.out.Bytes(), scene.Expected([](int32_t row) {
    return HalfwayStair640x480(479 - row);
  }));
  scene.ExpectSound();
}

// H = 100: bars of rows 0-31, 32-63, 64-95 and a short one of 96-99;
// T = (4 + 20) x 32 = 768 for W = 640, so halfway e = 384 and the bars show
// 384, 352, 320 and 288 columns of "to".
TEST(BarPlanar, ShortLastBar) {
  PlanarBars scene(640, 100);
  scene.Render(0.5, 1.0);
  EXPECT_EQ(scene.out.UsedSamples(), scene.Expected([](int32_t y) {
    return y < 32 ? 384 : y < 64 ? 352 : y < 96 ? 320 : 288;
  }));
  scene.ExpectSound();
}

TEST(BarPacked, ShortLastBarLiesInTheFirstMemoryRows) {
  PackedBars scene(640, 100);
  scene.Render(0.5, 1.0);
  EXPECT_EQ(scene.out.Bytes(), scene.Expected([](int32_t memoryRow) {
    return memoryRow < 4 ? 288 : memoryRow < 36 ? 320 : memoryRow < 68 ? 352 : 384;
  }));
  scene.ExpectSound();
}

// W = H = 33: T = (2 + 2) x 32 = 128. Planar at t = 0.25 (eased 0.023259):
// e = trunc(2.977 + 0.5) = 3, an odd edge in the top bar; the one-row bar
// below it is all "from". Chroma sample 1 follows pixel 2, left of the edge,
// and the last chroma row follows picture row 32.
TEST(BarPlanar, OddSizeAndOddEdge) {
  PlanarBars scene(33, 33, 40, 19);
  scene.Render(0.25, 1.0);
  for (int32_t y : {0, 31}) {
    EXPECT_EQ(scene.out.Y(2, y), scene.to.Y(2, y));
    EXPECT_EQ(scene.out.Y(3, y), scene.from.Y(3, y));
  }
  EXPECT_EQ(scene.out.Y(0, 32), scene.from.Y(0, 32));
  for (int32_t cy : {0, 15}) {
    EXPECT_EQ(scene.out.U(1, cy), scene.to.U(1, cy));
    EXPECT_EQ(scene.out.V(1, cy), scene.to.V(1, cy));
    EXPECT_EQ(scene.out.U(2, cy), scene.from.U(2, cy));
    EXPECT_EQ(scene.out.V(2, cy), scene.from.V(2, cy));
  }
  EXPECT_EQ(scene.out.U(0, 16), scene.from.U(0, 16));
  EXPECT_EQ(scene.out.V(0, 16), scene.from.V(0, 16));
  EXPECT_EQ(scene.out.UsedSamples(),
            scene.Expected([](int32_t y) { return y < 32 ? 3 : 0; }));
  scene.ExpectSound();
}

// Packed at the same position takes the linear fraction: e = 128 x 0.25 + 0.5,
// truncated to 32. The one-row bar (picture row 32) is memory row 0.
TEST(BarPacked, OddSizeUsesTheLinearFraction) {
  PackedBars scene(33, 33);
  scene.Render(0.25, 1.0);
  EXPECT_EQ(scene.out.Bytes(), scene.Expected([](int32_t memoryRow) {
    return memoryRow == 0 ? 0 : 32;
  }));
  scene.ExpectSound();
}

}  // namespace
}  // namespace erasefx::testing
