// The tile burst machinery directly: tile paths with known values, the
// centre-column rule and the two packed clipping rules.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "transitions/move_rect_1.h"
#include "transitions/move_rect_2.h"
#include "transitions/move_rect_tiles.h"

namespace erasefx {
namespace {

std::array<BurstTile, kMaxBurstTiles> Place(const BurstStyle& style, TileGrid grid,
                                            int32_t width, int32_t height,
                                            double progress) {
  std::array<BurstTile, kMaxBurstTiles> tiles{};
  PlaceTiles(MakeBurstMotion(width, height, style, progress), style, grid,
             tiles.data());
  return tiles;
}

struct PathCase {
  const char* what;
  const BurstStyle* style;
  double progress;
  int32_t tile;
  double srcX, srcY, dstX, dstY;
};

// 1920 x 1080 on the planar grids.
TEST(BurstTiles, TilesFollowTheirPaths) {
  const PathCase cases[] = {
      {"MoveRect_1 tile 34", &kMoveRect1Style, 0.5, 34, -108, 78, -348,
       424.6666666666667},
      {"MoveRect_1 tile 0", &kMoveRect1Style, 0.5, 0, -960, 540, -1200, 810},
      {"MoveRect_2 tile 44", &kMoveRect2Style, 0.5, 44, -192, 0, -272, 0},
      {"MoveRect_2 tile 34", &kMoveRect2Style, 0.5, 34, -192, 135, -272, 3375},
      {"MoveRect_2 tile 12", &kMoveRect2Style, 0.25, 12, -576, 405, -596, 4050},
      {"MoveRect_2 tile 34 late", &kMoveRect2Style, 0.9, 34, -192, 135, -451.2,
       368.28},
  };
  for (const PathCase& c : cases) {
    const auto tiles = Place(*c.style, c.style->planarGrid, 1920, 1080, c.progress);
    const BurstTile& t = tiles[c.tile];
    EXPECT_EQ(t.srcX, c.srcX) << c.what;
    EXPECT_EQ(t.srcY, c.srcY) << c.what;
    EXPECT_NEAR(t.dstX, c.dstX, 1e-9) << c.what;
    EXPECT_NEAR(t.dstY, c.dstY, 1e-9) << c.what;
  }
}

// A tile whose origin lies exactly on the centre column moves right and
// takes the height of the tile before it.
TEST(BurstTiles, CentreColumnTakesThePreviousTilesHeight) {
  struct Case {
    const BurstStyle* style;
    int32_t width;
    int32_t column;
  };
  for (const Case c :
       {Case{&kMoveRect1Style, 40, 5}, Case{&kMoveRect2Style, 1920, 5}}) {
    const TileGrid grid = c.style->planarGrid;
    const auto tiles = Place(*c.style, grid, c.width, 1080, 0.3);
    for (int32_t row = 0; row < grid.rows; ++row) {
      const BurstTile& centre = tiles[row * grid.columns + c.column];
      const BurstTile& before = tiles[row * grid.columns + c.column - 1];
      ASSERT_EQ(centre.srcX, 0.0) << c.width;
      EXPECT_GT(centre.dstX, 0.0) << c.width;
      EXPECT_EQ(centre.dstY, before.dstY) << c.width << " row " << row;
    }
  }
}

// At W = 1 every srcX is 0 and tile 0 has no tile before it: it keeps its
// own height, and every other tile follows it.
TEST(BurstTiles, SinglePixelWidthKeepsEveryHeightFinite) {
  for (const BurstStyle* style : {&kMoveRect1Style, &kMoveRect2Style}) {
    const auto tiles = Place(*style, style->planarGrid, 1, 1080, 0.5);
    EXPECT_EQ(tiles[0].dstY, tiles[0].srcY);
    for (int32_t t = 0; t < style->planarGrid.TileCount(); ++t) {
      EXPECT_EQ(tiles[t].dstY, 540.0) << t;
    }
  }
}

// Along one axis: origin, scaled size, limit, then the visible length with
// the size truncated first (MoveRect_1) and unrounded (MoveRect_2).
TEST(BurstTiles, PackedClippingRules) {
  struct Case {
    double origin, size;
    int32_t limit, truncated, unrounded;
  };
  for (const Case c :
       {Case{612, 106.5, 1920, 106, 106}, Case{-3.1, 19.2, 1920, 15, 16},
        Case{-0.032, 190.08, 1920, 189, 190}, Case{1905.5, 19.2, 1920, 14, 14},
        Case{1910.9, 19.2, 1920, 9, 9}, Case{-38.9, 77.0, 1080, 38, 38},
        Case{100, 0.0, 1920, 0, 0}, Case{10, -5.0, 1920, -5, -5}}) {
    EXPECT_EQ(VisibleLengthOfTruncatedSize(c.origin, c.size, c.limit), c.truncated)
        << c.origin << " " << c.size;
    EXPECT_EQ(VisibleLengthOfUnroundedSize(c.origin, c.size, c.limit), c.unrounded)
        << c.origin << " " << c.size;
  }
}

}  // namespace
}  // namespace erasefx
