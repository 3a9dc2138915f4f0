// MoveRect_2 through the plug-in's table: the finer tile burst on W / 10 by
// H / 8 tiles, planar on a 10 x 10 grid, packed on a 10 x 8 grid over memory
// rows, with its own paths and unrounded packed clipping.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/support/frames.h"
#include "tests/support/plugin.h"
#include "tests/support/scene.h"

namespace erasefx::testing {
namespace {

constexpr double kDuration = 40.0;

// Three guarded frames of one geometry, "from" and "to" patterned, the
// output one value.
struct PlanarRects : PlanarScene {
  PlanarRects(int32_t width, int32_t height, int32_t strideY = 0,
              int32_t strideU = 0)
      : PlanarScene(kMoveRect2, {width, height, strideY, strideU},
                    {Uniform(0x5A), Pattern(11), Pattern(23)}) {}
  void Render(double position, double duration = kDuration) {
    PlanarScene::Render(position, duration);
  }
};

struct PackedRects : PackedScene {
  PackedRects(int32_t width, int32_t height)
      : PackedScene(kMoveRect2, {width, height},
                    {Uniform(0x5A), Pattern(31), Pattern(47)}) {}
  void Render(double position, double duration = kDuration) {
    PackedScene::Render(position, duration);
  }
};

// "from" luma 0 with one tile's source block marked 1, "to" luma 200:
// afterwards a 1 in the output can only come from that tile.
int32_t PlanarMarkedSamples(int32_t width, int32_t height, int32_t col, int32_t row,
                            double fraction) {
  PlanarRects scene(width, height);
  scene.from.Fill(0, 128, 128);
  scene.to.Fill(200, 128, 128);
  const int32_t d = width / 10, f = height / 8;
  for (int32_t y = row * f; y < (row + 1) * f; ++y) {
    for (int32_t x = col * d; x < (col + 1) * d; ++x) scene.from.Y(x, y) = 1;
  }
  scene.Snapshot();
  scene.Render(fraction * kDuration);
  scene.ExpectInputsUntouched();
  int32_t marked = 0;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) marked += scene.out.Y(x, y) == 1;
  }
  return marked;
}

int32_t PackedMarkedPixels(int32_t width, int32_t height, int32_t col,
                           int32_t memoryRow, double fraction) {
  PackedRects scene(width, height);
  scene.from.Fill(0);
  scene.to.Fill(200);
  const int32_t d = width / 10, f = height / 8;
  for (int32_t r = memoryRow * f; r < (memoryRow + 1) * f; ++r) {
    for (int32_t x = col * d; x < (col + 1) * d; ++x)
      scene.from.AtMemory(x, r)[0] = 1;
  }
  scene.Snapshot();
  scene.Render(fraction * kDuration);
  scene.ExpectInputsUntouched();
  int32_t marked = 0;
  for (int32_t r = 0; r < height; ++r) {
    for (int32_t x = 0; x < width; ++x) marked += scene.out.AtMemory(x, r)[0] == 1;
  }
  return marked;
}

// ---------------------------------------------------------------------------
// The start. The planar grid is 10 x (W / 10) columns wide: at 1366 the
// right 6 columns show "to", in every row.

TEST(MoveRect2Planar, StartShowsFromLeftOfTheGridEdge) {
  struct Size {
    int32_t width, height;
  };
  for (const Size size : {Size{1920, 1080}, Size{1366, 768}, Size{1366, 770}}) {
    PlanarRects scene(size.width, size.height);
    scene.Render(0.0);
    const int32_t gridWidth = 10 * (size.width / 10);  // an even tile width
    int32_t wrong = 0;
    for (int32_t y = 0; y < size.height; ++y) {
      for (int32_t x = 0; x < size.width; ++x) {
        const PlanarBuffer& expected = x < gridWidth ? scene.from : scene.to;
        wrong += scene.out.Y(x, y) != expected.Y(x, y);
        if (x % 2 == 0 && y % 2 == 0) {
          wrong += scene.out.U(x / 2, y / 2) != expected.U(x / 2, y / 2);
          wrong += scene.out.V(x / 2, y / 2) != expected.V(x / 2, y / 2);
        }
      }
    }
    EXPECT_EQ(wrong, 0) << size.width << "x" << size.height;
    scene.ExpectInputsUntouched();
  }
}

// ---------------------------------------------------------------------------
// Tiles on their paths at 1920 x 1080: d = 192, f = 135, e = 960, so grid
// column 5 has srcX exactly 0.

// p = 0.5: tiles of 96 x 68 samples (k < 96, j < 67.5), steps 2. Tile 44
// (col 4, row 4) has srcY 0 and only slides sideways, by W p^2 / 6 = 80.
// p = 0.9: tiles of 20 x 14 samples, steps 10. Tile 34 (col 4, row 3)
// comes back to (508, 171); tile 35 (col 5, row 3) moves right by
// L p / 3 = 259.2 and keeps the height of tile 34.
TEST(MoveRect2Planar, TilesLandOnTheirPaths) {
  const PlanarTile tiles[] = {
      {"tile 44", 0.5, 688, 540, 768, 540, 96, 68, 2, 2},
      {"tile 34", 0.9, 508, 171, 768, 405, 20, 14, 10, 10},
      {"tile 35 on the centre column", 0.9, 1219, 171, 960, 405, 20, 14, 10, 10},
  };
  for (const PlanarTile& tile : tiles) {
    PlanarRects scene(1920, 1080);
    scene.Render(tile.fraction * kDuration);
    ExpectPlanarTile(scene, tile);
    scene.ExpectInputsUntouched();
  }
}

// Packed sizes are m d and m f truncated after clipping: 96 x 67 at
// p = 0.5, 19 x 13 at p = 0.9. At p = 0.01 the tiles are 190.08 x 133.65:
// tile 12 (col 2, row 1) lands at memory row -119.04 and keeps 14 rows,
// tile 10 at column -0.032 keeps 190 columns (truncating the size first
// would give 13 and 189).
TEST(MoveRect2Packed, TilesAreCroppedBlocksWithUnroundedClipping) {
  const PackedTile tiles[] = {
      {"tile 44", 0.5, 688, 540, 768, 540, 96, 67},
      {"tile 34", 0.9, 508, 171, 768, 405, 19, 13},
      {"tile 35 on the centre column", 0.9, 1219, 171, 960, 405, 19, 13},
      {"tile 12, clipped at memory row 0", 0.01, 383, 0, 384, 135, 190, 14},
      {"tile 10, clipped at column 0", 0.01, 0, 0, 0, 135, 190, 116},
  };
  for (const PackedTile& tile : tiles) {
    PackedRects scene(1920, 1080);
    scene.Render(tile.fraction * kDuration);
    ExpectPackedTile(scene, tile);
    scene.ExpectInputsUntouched();
  }
}

// Tiles off the centre row leap far out of the picture early on: tile 34 is
// at dstY 3375 at p = 0.5 and tile 12 at dstY 4050 at p = 0.25. Neither
// draws anything then; tile 34 is back in the picture at p = 0.9.
TEST(MoveRect2, TilesOffTheCentreRowLeaveThePictureEarlyOn) {
  EXPECT_EQ(PlanarMarkedSamples(1920, 1080, 4, 3, 0.5), 0);
  EXPECT_EQ(PlanarMarkedSamples(1920, 1080, 2, 1, 0.25), 0);
  EXPECT_EQ(PlanarMarkedSamples(1920, 1080, 4, 3, 0.9), 20 * 14);
  EXPECT_EQ(PackedMarkedPixels(1920, 1080, 4, 3, 0.5), 0);
  EXPECT_EQ(PackedMarkedPixels(1920, 1080, 2, 1, 0.25), 0);
  EXPECT_EQ(PackedMarkedPixels(1920, 1080, 4, 3, 0.9), 19 * 13);
}

// ---------------------------------------------------------------------------
// Positions outside [0, duration].

// At p = -0.05 tiles are 201.6 x 141.75; tile 70 (col 0, row 7) lands at
// (0, 87) from source row 945, and its block is cut to the 135 rows left
// in "from".
TEST(MoveRect2Packed, NegativePositionCutsTheEdgeTileToTheImage) {
  PackedRects scene(1920, 1080);
  scene.Render(-0.05 * kDuration);
  ExpectPackedTile(scene, {"tile 70", -0.05, 0, 87, 0, 945, 200, 135});
  scene.ExpectInputsUntouched();
}

}  // namespace
}  // namespace erasefx::testing
