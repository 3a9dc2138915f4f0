/*
 * Draws a burst of tiles: "to" is laid down whole, then blocks of "from" are copied over it,
 * pushed about the centre and getting smaller as the transition advances. Values derives the
 * measures for a call, Tiles runs the Burst's two callbacks over a grid to place each tile, and
 * the planar and packed entry points clip and copy the blocks. Tile positions are relative to the
 * picture's centre with y pointing up, so both entry points turn them back into columns and rows.
 * Tiles are drawn in index order, and a later one covers an earlier one.
 */
#include "tests/reference/move_rect_tiles_reference.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "tests/reference/reference_support.h"

namespace erasefx::reference {
namespace {

// The top left corner of a block, where it is read and where it is drawn.
struct Tile {
  double srcX, srcY, dstX, dstY;
};

BurstValues Values(const Burst& burst, int32_t width, int32_t height,
                   const TransParams& params) {
  BurstValues v;
  v.width = width;
  v.height = height;
  v.p = LinearFraction(params);
  v.d = width / burst.widthDivisor;
  v.f = height / burst.heightDivisor;
  // Whole halves, rounded down: 200 for a width of 401.
  v.e = width / 2;
  v.c0 = height / 2;
  // With width 400 and p = 0.5 the travel is 100, and m below, the share of a tile's size that is
  // left, is 0.5.
  v.travel = width * v.p * 0.5;
  v.m = 1 - v.p;
  return v;
}

// The tiles in tile order. A tile on the centre column takes the dstY of
// the tile before it; tile 0, which has none, keeps its srcY.
std::vector<Tile> Tiles(const Burst& burst, const BurstValues& v, int32_t columns,
                        int32_t rows) {
  std::vector<Tile> tiles;
  for (int32_t t = 0; t < columns * rows; ++t) {
    Tile tile;
    // With width 400 and tiles 40 wide, column 3 starts at -80 and column 5 at 0, the centre
    // column.
    tile.srcX = (t % columns) * v.d - v.e;
    tile.srcY = v.c0 - (t / columns) * v.f;
    tile.dstX = burst.dstX(v, tile.srcX);
    // The callbacks divide by srcX, so the centre column must not reach dstY.
    if (tile.srcX != 0) {
      tile.dstY = burst.dstY(v, tile.srcX, tile.srcY, tile.dstX);
    } else {
      tile.dstY = t > 0 ? tiles.back().dstY : tile.srcY;
    }
    tiles.push_back(tile);
  }
  return tiles;
}

}  // namespace

// The two differ at zero: Sigma gives 1 and Tau -1, so a tile on the centre column moves right.
double Sigma(double v) { return v >= 0 ? 1 : -1; }
double Tau(double v) { return v > 0 ? 1 : -1; }

void ReferenceBurstPlanar(const Burst& burst, YuvFrame* out, const YuvFrame* from,
                          const YuvFrame* to, const TransParams* params) {
  const PlanarCall call = OpenPlanarCall(out, from, to);
  const BurstValues v = Values(burst, call.width, call.height, *params);
  const std::vector<Tile> tiles =
      Tiles(burst, v, burst.planarColumns, burst.planarRows);
  for (int32_t y = 0; y < call.height; ++y) {
    for (int32_t x = 0; x < call.width; ++x) {
      call.out.Y(x, y) = call.to.Y(x, y);
      if (x % 2 == 0 && y % 2 == 0) {
        call.out.U(x, y) = call.to.U(x, y);
        call.out.V(x, y) = call.to.V(x, y);
      }
    }
  }
  int32_t sx = 1, sy = 1;
  // Near the end m approaches 0, and dividing by it has to be avoided; the steps then stay 1.
  if (!(v.p > 0.999)) {
    // In effect 1 / m, cut to a whole number: at p = 0.5 a tile reads every second source column,
    // at p = 0.4 (1.67) every one.
    sx = Trunc(v.d / (v.m * v.d));
    sy = Trunc(v.f / (v.m * v.f));
  }
  const int64_t lumaLast = static_cast<int64_t>(call.width) * call.height - 1;
  const int64_t strideY = call.out.strideY;
  const int64_t strideU = call.out.strideU;
  const int64_t chromaBytes = strideU * ((call.height + 1) / 2);
  for (const Tile& tile : tiles) {
    // The limit is fractional, so a height of 22.5 draws 23 rows, j = 0..22.
    for (int64_t j = 0; static_cast<double>(j) < v.m * v.f; ++j) {
      for (int64_t k = 0; static_cast<double>(k) < v.m * v.d; ++k) {
        const int64_t dv = Trunc(v.e + tile.dstX) + k;
        const int64_t dw = Trunc(v.c0 - tile.dstY) + j;
        // The target is checked by column and row, the source further down only by its offset in
        // the plane.
        if (dv < 0 || dv > call.width - 1 || dw < 0 || dw > call.height - 1)
          continue;
        const int64_t u = Trunc(v.e + tile.srcX) + sx * k;
        const int64_t q = Trunc(v.c0 - tile.srcY) + sy * j;
        const int64_t a = dw * strideY + dv;
        const int64_t s = q * strideY + u;
        if (a < 0 || a > lumaLast || s < 0 || s > lumaLast) continue;
        call.out.y[a] = call.from.y[s];
        // Even steps within the tile, not even picture columns, so a tile at an odd position still
        // carries its chroma along.
        if (j % 2 != 0 || k % 2 != 0) continue;
        const int64_t target = strideU * (dw / 2) + dv / 2;
        const int64_t source = strideU * (q / 2) + u / 2;
        // A source column past the row can halve to a chroma sample past
        // the plane (only for p < 0); such chroma is not drawn.
        if (source >= chromaBytes) continue;
        call.out.u[target] = call.from.u[source];
        call.out.v[target] = call.from.v[source];
      }
    }
  }
}

void ReferenceBurstPacked(const Burst& burst, ImageHandle out, ImageHandle from,
                          ImageHandle to, const TransParams* params) {
  const PackedCall call = OpenPackedCall(out, from, to);
  const int32_t width = call.width;
  const int32_t height = call.height;
  const BurstValues v = Values(burst, width, height, *params);
  const std::vector<Tile> tiles =
      Tiles(burst, v, burst.packedColumns, burst.packedRows);
  // Laid down first, so that it shows wherever no tile is drawn.
  std::memcpy(call.out.bits, call.to.bits,
              call.out.rowSize * static_cast<size_t>(height));
  const double scaledWidth = v.m * v.d;
  const double scaledHeight = v.m * v.f;
  // Used to skip tiles that lie wholly outside and, for bursts that ask for it, as the block size.
  const int32_t sw = Trunc(scaledWidth);
  const int32_t sh = Trunc(scaledHeight);
  for (const Tile& tile : tiles) {
    const double srcX = tile.srcX + v.e;
    const double srcY = v.c0 - tile.srcY;
    const double x = v.e + tile.dstX;
    const double y = v.c0 - tile.dstY;
    if (x < -static_cast<double>(sw) || x > width || y < -static_cast<double>(sh) ||
        y > height) {
      continue;
    }
    int32_t clipWidth, clipHeight;
    // The min trims what hangs over the left or top, the max what hangs over the right or bottom.
    // The order of rounding matters: a width of 22.5 at x = -0.3 gives 21 when truncated first and
    // 22 otherwise.
    if (burst.packedSizeTruncated) {
      clipWidth = Trunc(sw + std::min(x, 0.0) - std::max(sw + x - width, 0.0));
      clipHeight = Trunc(sh + std::min(y, 0.0) - std::max(sh + y - height, 0.0));
    } else {
      clipWidth = Trunc(std::min(x, 0.0) + scaledWidth -
                        std::max(x + scaledWidth - width, 0.0));
      clipHeight = Trunc(std::min(y, 0.0) + scaledHeight -
                         std::max(y + scaledHeight - height, 0.0));
    }
    const int64_t destColumn = Trunc(std::max(x, 0.0));
    const int64_t destRow = Trunc(std::max(y, 0.0));
    // The block isn't scaled: a smaller tile shows the top left part of its source. It starts at
    // the tile's own corner even when the left or top of the target is cut off.
    const int64_t srcColumn = Trunc(srcX);
    const int64_t srcRow = Trunc(srcY);
    // A clipped size of zero or less draws nothing.
    for (int64_t i = 0; i < clipHeight; ++i) {
      for (int64_t c = 0; c < clipWidth; ++c) {
        // A source block larger than its tile (p < 0) is cut to the images.
        if (destColumn + c >= width || srcColumn + c >= width) continue;
        if (destRow + i >= height || srcRow + i >= height) continue;
        std::memcpy(call.out.Pixel(static_cast<int32_t>(destColumn + c),
                                   static_cast<int32_t>(destRow + i)),
                    call.from.Pixel(static_cast<int32_t>(srcColumn + c),
                                    static_cast<int32_t>(srcRow + i)),
                    4);
      }
    }
  }
}

}  // namespace erasefx::reference
