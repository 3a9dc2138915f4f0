// MoveRect_1 through the plug-in's table: the tile burst on W / 9 by H / 7
// tiles, planar on a 10 x 10 grid, packed on a 9 x 7 grid over memory rows.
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
      : PlanarScene(kMoveRect1, {width, height, strideY, strideU},
                    {Uniform(0x5A), Pattern(11), Pattern(23)}) {}
  void Render(double position, double duration = kDuration) {
    PlanarScene::Render(position, duration);
  }
};

struct PackedRects : PackedScene {
  PackedRects(int32_t width, int32_t height)
      : PackedScene(kMoveRect1, {width, height},
                    {Uniform(0x5A), Pattern(31), Pattern(47)}) {}
  void Render(double position, double duration = kDuration) {
    PackedScene::Render(position, duration);
  }
};

// ---------------------------------------------------------------------------
// Tiles on their paths, 1920 x 1080 unless stated: d = 213, f = 154.

// At p = 0.5 tiles are 107 x 77 samples (k < 106.5, j < 77) with steps 2.
// Tile 34 (col 4, row 3): srcX -108, srcY 78, dstX -348, dstY 424.67.
// Tile 35 (col 5, row 3): srcX 105, dstX 345, dstY 434.57, so its
// destination origin has an odd column and an odd row.
TEST(MoveRect1Planar, TilesLandOnTheirPathsWithWholeNumberSteps) {
  const PlanarTile tiles[] = {
      {"tile 34", 0.5, 612, 115, 852, 462, 107, 77, 2, 2},
      {"tile 35", 0.5, 1305, 105, 1065, 462, 107, 77, 2, 2},
  };
  for (const PlanarTile& tile : tiles) {
    PlanarRects scene(1920, 1080);
    scene.Render(tile.fraction * kDuration);
    ExpectPlanarTile(scene, tile);
    scene.ExpectInputsUntouched();
  }
}

// Chroma parity counts within the tile: tile 35 starts at column 1305 and
// row 105, so its even tile columns are odd picture columns. Chroma column
// 653 takes tile column 2 (source column 1069), not picture column 1306.
TEST(MoveRect1Planar, ChromaComesFromTheTilesEvenRowsAndColumns) {
  PlanarRects scene(1920, 1080);
  scene.Render(0.5 * kDuration);
  EXPECT_EQ(scene.out.U(652, 52), scene.from.U(532, 231));
  EXPECT_EQ(scene.out.U(653, 52), scene.from.U(534, 231));
  EXPECT_EQ(scene.out.V(653, 52), scene.from.V(534, 231));
  EXPECT_EQ(scene.out.U(653, 53), scene.from.U(534, 233));
}

// The packed tile of the same path is (col 4, row 3) = tile 31 of the 9 x 7
// grid: 106 x 77 pixels (sizes truncated once), cropped, not sampled. Tile
// 21 (col 3, row 2) lands at memory row -38.9 and keeps the first 38 rows of
// its source, not the part that would lie inside the picture.
TEST(MoveRect1Packed, TilesAreCroppedBlocksOverMemoryRows) {
  const PackedTile tiles[] = {
      {"tile 31", 0.5, 612, 115, 852, 462, 106, 77},
      {"tile 32", 0.5, 1305, 105, 1065, 462, 106, 77},
      {"tile 21, clipped at memory row 0", 0.5, 399, 0, 639, 308, 106, 38},
  };
  for (const PackedTile& tile : tiles) {
    PackedRects scene(1920, 1080);
    scene.Render(tile.fraction * kDuration);
    ExpectPackedTile(scene, tile);
    scene.ExpectInputsUntouched();
  }
}

// W = 40: d = 4 and e = 20, so grid column 5 has srcX exactly 0. At
// p = 0.25 (H = 70, f = 10) the column 4 tile of row 2 rises to dstY 33.75,
// landing at row 1; the column 5 tile takes that height instead of dividing
// by zero, and moves right by L / 2 = 2.5.
TEST(MoveRect1Planar, TileOnTheCentreColumnTakesTheHeightOfTheTileBefore) {
  PlanarRects scene(40, 70);
  scene.Render(0.25 * kDuration);
  ExpectPlanarTile(scene, {"tile 24", 0.25, 13, 1, 16, 20, 3, 8, 1, 1});
  ExpectPlanarTile(scene, {"tile 25", 0.25, 22, 1, 20, 20, 3, 8, 1, 1});
  scene.ExpectInputsUntouched();
}

TEST(MoveRect1Packed, TileOnTheCentreColumnTakesTheHeightOfTheTileBefore) {
  PackedRects scene(40, 70);
  scene.Render(0.25 * kDuration);
  ExpectPackedTile(scene, {"tile 22", 0.25, 13, 1, 16, 20, 3, 7});
  ExpectPackedTile(scene, {"tile 23", 0.25, 22, 1, 20, 20, 3, 7});
  scene.ExpectInputsUntouched();
}

// ---------------------------------------------------------------------------
// Positions outside [0, duration].

// For p < 0 the packed source block is larger than the tile and reaches
// past the last column and row of "from" for the last grid column and row;
// it is cut to the image. At p = -0.25 tiles are 266 x 192 and move towards
// the centre. The last tile (col 8, row 6) lands at (1584, 800) from source
// (1704, 924): its block is cut to the 216 columns and 156 rows left in
// "from".
TEST(MoveRect1Packed, NegativePositionCutsTheLastTileToTheImage) {
  PackedRects scene(1920, 1080);
  scene.Render(-0.25 * kDuration);
  ExpectPackedTile(scene, {"tile 62", -0.25, 1584, 800, 1704, 924, 216, 156});
  scene.ExpectInputsUntouched();
}

}  // namespace
}  // namespace erasefx::testing
