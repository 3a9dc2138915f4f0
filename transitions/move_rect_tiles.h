// The tile burst shared by MoveRect_1 and MoveRect_2: the "from" picture is
// cut into a grid of tiles that fly away from the centre while they shrink,
// over the "to" picture. A transition supplies its tile size divisors, its
// grids, its two path formulas and its packed clipping rule; the tile
// records, the drawing rules and every bound test live here.
//
// Tile coordinates are doubles relative to the centre (e, c0): x grows to
// the right, y grows upwards (positive above the centre).
#pragma once

#include <cstdint>

#include "interface/records.h"

namespace erasefx {

// One tile of one call. The planar renderer uses the four positions only;
// the packed renderer turns them into clipped picture coordinates.
struct BurstTile {
  int32_t skip = 0;  // packed only: 1 when the tile lies wholly off-picture
  double srcX = 0.0;
  double srcY = 0.0;
  double dstX = 0.0;
  double dstY = 0.0;
  int32_t clipWidth = 0;   // packed only
  int32_t clipHeight = 0;  // packed only
};

// The per-call values every tile path reads.
struct BurstMotion {
  int32_t width = 0;        // W
  int32_t height = 0;       // H
  double progress = 0.0;    // p, the linear fraction
  double tileWidth = 0.0;   // d
  double tileHeight = 0.0;  // f
  double centreX = 0.0;     // e
  double centreY = 0.0;     // c0
  double travel = 0.0;      // L = W * p * 0.5
  double scale = 0.0;       // m = 1 - p
};

struct TileGrid {
  int32_t columns;
  int32_t rows;
  int32_t TileCount() const { return columns * rows; }
};

inline constexpr int32_t kMaxBurstTiles = 100;

// dstX of a tile from its srcX.
using MoveXFn = double (*)(const BurstMotion& motion, double srcX);
// dstY of a tile whose srcX is not 0.
using MoveYFn = double (*)(const BurstMotion& motion, double srcX, double srcY,
                           double dstX);
// Packed clipping along one axis: how much of a tile of `scaledSize` placed
// at `origin` stays inside [0, limit].
using VisibleLengthFn = int32_t (*)(double origin, double scaledSize, int32_t limit);

struct BurstStyle {
  int32_t widthDivisor;   // d = W / widthDivisor
  int32_t heightDivisor;  // f = H / heightDivisor
  TileGrid planarGrid;
  TileGrid packedGrid;
  MoveXFn moveX;
  MoveYFn moveY;
  VisibleLengthFn visibleLength;
  const char16_t* planarName;  // the renderers' names, for the host's log
  const char16_t* packedName;
};

// 1 for v >= 0, else -1: a tile on the centre column moves right.
inline double SideSign(double v) { return v >= 0.0 ? 1.0 : -1.0; }
// 1 for v > 0, else -1.
inline double StrictSideSign(double v) { return v > 0.0 ? 1.0 : -1.0; }

BurstMotion MakeBurstMotion(int32_t width, int32_t height, const BurstStyle& style,
                            double progress);

// Fills grid.TileCount() records in tile order (col = t % columns,
// row = t / columns). A tile whose srcX is exactly 0 takes the dstY of the
// tile before it; tile 0, which has none, keeps its srcY.
void PlaceTiles(const BurstMotion& motion, const BurstStyle& style, TileGrid grid,
                BurstTile* tiles);

// Packed clipping with the scaled size truncated first.
int32_t VisibleLengthOfTruncatedSize(double origin, double scaledSize,
                                     int32_t limit);
// Packed clipping with the scaled size kept unrounded.
int32_t VisibleLengthOfUnroundedSize(double origin, double scaledSize,
                                     int32_t limit);

// The two renderers of a burst, drawn with `style`.
void RenderBurstPlanar(const BurstStyle& style, YuvFrame* out, const YuvFrame* from,
                       const YuvFrame* to, const TransParams* params);
void RenderBurstPacked(const BurstStyle& style, ImageHandle out, ImageHandle from,
                       ImageHandle to, const TransParams* params);

}  // namespace erasefx
