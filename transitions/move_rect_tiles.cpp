// Tile burst machinery. Nothing is blended: every output sample is a copy of
// a "to" sample (the background) or of a "from" sample (a tile). Tiles are
// drawn in tile order, so later tiles overwrite earlier ones.
//
// Its plain reading, pixel by pixel: tests/reference/move_rect_tiles_reference.cpp.
#include "transitions/move_rect_tiles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "frame/counts.h"
#include "frame/packed.h"
#include "frame/planar.h"
#include "frame/progress.h"

namespace erasefx {
namespace {

using TileArray = std::array<BurstTile, kMaxBurstTiles>;

// ---------------------------------------------------------------------------
// Planar: the whole tile sampled with whole-number steps.

// Above this fraction the steps are 1: each tile is then at most a few
// samples and shows its own source origin.
constexpr double kUnitStepFraction = 0.999;

// The sampling of one call: the same for every tile.
struct PlanarSampling {
  int32_t stepX = 0;    // sx
  int32_t stepY = 0;    // sy
  int64_t columns = 0;  // tile columns k with k < m * d
  int64_t rows = 0;     // tile rows j with j < m * f

  static PlanarSampling From(const BurstMotion& motion);
};

// The number of whole k >= 0 with k < limit. The count saturates; samples
// beyond the picture are never visited anyway.
int64_t CountBelow(double limit) {
  if (!(limit > 0.0)) return 0;  // also NaN
  return TruncToInt32(std::ceil(limit));
}

PlanarSampling PlanarSampling::From(const BurstMotion& motion) {
  PlanarSampling sampling;
  const double scaledWidth = motion.scale * motion.tileWidth;
  const double scaledHeight = motion.scale * motion.tileHeight;
  if (motion.progress > kUnitStepFraction) {
    sampling.stepX = 1;
    sampling.stepY = 1;
  } else {
    // For p < 0 the scale exceeds 1 and the steps become 0: every sample of
    // a tile repeats its source origin.
    sampling.stepX = TruncToInt32(motion.tileWidth / scaledWidth);
    sampling.stepY = TruncToInt32(motion.tileHeight / scaledHeight);
  }
  sampling.columns = CountBelow(scaledWidth);
  sampling.rows = CountBelow(scaledHeight);
  return sampling;
}

// How many k >= 0 keep base + step * k below limit (step >= 0).
int64_t StepsBelow(int64_t base, int64_t step, int64_t limit) {
  if (base >= limit) return 0;
  if (step == 0) return INT64_MAX;
  return (limit - base + step - 1) / step;
}

// A tile's origins in plane coordinates: destination (v0, w0), source
// (u0, q0). Sample (k, j) of the tile goes from (u0 + sx k, q0 + sy j) to
// (v0 + k, w0 + j). The source origin is (col * d, row * f), never negative.
struct PlanarTileOrigin {
  int64_t destColumn;  // v0
  int64_t destRow;     // w0
  int64_t srcColumn;   // u0
  int64_t srcRow;      // q0

  static PlanarTileOrigin From(const BurstMotion& motion, const BurstTile& t) {
    return PlanarTileOrigin{TruncToInt32(motion.centreX + t.dstX),
                            TruncToInt32(motion.centreY - t.dstY),
                            TruncToInt32(motion.centreX + t.srcX),
                            TruncToInt32(motion.centreY - t.srcY)};
  }
};

// Copies `count` samples taken every `step` samples of the source.
void CopyStepped(uint8_t* out, const uint8_t* from, int64_t step, int64_t count) {
  if (step == 1) {
    std::memcpy(out, from, static_cast<size_t>(count));
  } else if (step == 0) {
    std::memset(out, *from, static_cast<size_t>(count));
  } else {
    for (int64_t k = 0; k < count; ++k) out[k] = from[step * k];
  }
}

// One tile row j: the samples whose destination lies in the picture and
// whose destination and source offsets both lie within the first W x H
// bytes of the luma plane (that bound is W x H, not strideY x H). Chroma is
// written from the tile's even rows and even columns, counted within the
// tile, at the halved destination and source positions.
void DrawPlanarTileRow(const PlanarFrames& frames, const PlanarSampling& sampling,
                       const PlanarTileOrigin& origin, int64_t j) {
  const int64_t width = frames.width;
  const int64_t lumaLimit = width * frames.height;  // offsets up to W x H - 1
  const int64_t strideY = frames.strideY;
  const int64_t w = origin.destRow + j;
  const int64_t q = origin.srcRow + sampling.stepY * j;
  const int64_t destRowOffset = w * strideY;
  const int64_t srcRowOffset = q * strideY;

  const int64_t first = std::max<int64_t>(0, -origin.destColumn);
  const int64_t end = std::min(
      {sampling.columns, StepsBelow(origin.destColumn, 1, width),
       StepsBelow(destRowOffset + origin.destColumn, 1, lumaLimit),
       StepsBelow(srcRowOffset + origin.srcColumn, sampling.stepX, lumaLimit)});
  if (first >= end) return;

  const int64_t destStart = destRowOffset + origin.destColumn;
  const int64_t srcStart = srcRowOffset + origin.srcColumn;
  CopyStepped(frames.outY.data + destStart + first,
              frames.fromY.data + srcStart + sampling.stepX * first, sampling.stepX,
              end - first);

  if (j % 2 != 0) return;
  const int64_t strideU = frames.strideU;
  const int64_t destChromaRow = strideU * (w / 2);
  const int64_t srcChromaRow = strideU * (q / 2);
  // A source column of W or more (the overhanging grid's last origin column
  // when W is a multiple of 9, drawn at p < 0) wraps into the next luma row,
  // which the W x H bound allows; its halved chroma column then passes the
  // chroma row and, on the last chroma row, the plane. Such chroma is not
  // drawn. Within [0, duration] no drawn sample has such a column.
  const int64_t chromaBytes = strideU * frames.chromaHeight;
  const int64_t chromaEnd =
      std::min(end, StepsBelow(origin.srcColumn, sampling.stepX,
                               2 * (chromaBytes - srcChromaRow)));
  // For even k, (v0 + k) / 2 = v0 / 2 + k / 2 and (u0 + sx k) / 2 =
  // u0 / 2 + sx k / 2: a run of chroma samples taken every sx samples.
  const int64_t firstEven = first + (first & 1);
  if (firstEven >= chromaEnd) return;
  const int64_t count = (chromaEnd - firstEven + 1) / 2;
  const int64_t destChroma = destChromaRow + (origin.destColumn + firstEven) / 2;
  const int64_t srcChroma =
      srcChromaRow + (origin.srcColumn + sampling.stepX * firstEven) / 2;
  CopyStepped(frames.outU.data + destChroma, frames.fromU.data + srcChroma,
              sampling.stepX, count);
  CopyStepped(frames.outV.data + destChroma, frames.fromV.data + srcChroma,
              sampling.stepX, count);
}

void DrawPlanarTile(const PlanarFrames& frames, const PlanarSampling& sampling,
                    const PlanarTileOrigin& origin) {
  // Only rows whose destination lies in the picture can draw anything, and
  // none whose source row is H or more: its offset is past W x H - 1.
  const int64_t first = std::max<int64_t>(0, -origin.destRow);
  const int64_t end =
      std::min({sampling.rows, StepsBelow(origin.destRow, 1, frames.height),
                StepsBelow(origin.srcRow, sampling.stepY, frames.height)});
  for (int64_t j = first; j < end; ++j) {
    DrawPlanarTileRow(frames, sampling, origin, j);
  }
}

// Every luma sample of the W x H picture and every used chroma sample.
void CopyPlanarBackground(const PlanarFrames& frames) {
  const size_t width = static_cast<size_t>(frames.width);
  const size_t chromaWidth = static_cast<size_t>(frames.chromaWidth);
  for (int32_t y = 0; y < frames.height; ++y) {
    std::memcpy(frames.outY.Row(y), frames.toY.Row(y), width);
  }
  for (int32_t cy = 0; cy < frames.chromaHeight; ++cy) {
    std::memcpy(frames.outU.Row(cy), frames.toU.Row(cy), chromaWidth);
    std::memcpy(frames.outV.Row(cy), frames.toV.Row(cy), chromaWidth);
  }
}

// ---------------------------------------------------------------------------
// Packed: the tile cropped to its top-left part, laid out over memory rows.

// Turns a placed tile into memory coordinates and clips it: source at
// (col * d, row * f), destination at the moved origin clamped to 0.
void ClipPackedTile(const BurstMotion& motion, const BurstStyle& style,
                    BurstTile* tile) {
  tile->srcX = tile->srcX + motion.centreX;
  tile->srcY = motion.centreY - tile->srcY;
  const double x = motion.centreX + tile->dstX;
  const double y = motion.centreY - tile->dstY;
  const double scaledWidth = motion.scale * motion.tileWidth;
  const double scaledHeight = motion.scale * motion.tileHeight;
  // Negated in double: the truncated size may have saturated.
  const double minX = -static_cast<double>(TruncToInt32(scaledWidth));
  const double minY = -static_cast<double>(TruncToInt32(scaledHeight));
  if (x < minX || x > static_cast<double>(motion.width) || y < minY ||
      y > static_cast<double>(motion.height)) {
    tile->skip = 1;
    return;
  }
  tile->skip = 0;
  tile->clipWidth = style.visibleLength(x, scaledWidth, motion.width);
  tile->clipHeight = style.visibleLength(y, scaledHeight, motion.height);
  tile->dstX = std::max(x, 0.0);
  tile->dstY = std::max(y, 0.0);
}

// One block copy per tile row. The block starts at the tile's own origin in
// "from". Within [0, duration] the clipping above keeps both blocks inside
// the images; outside it (a scale above 1, NaN) the block is also cut to
// the images here, so no row or column beyond them is touched.
void CopyPackedTile(const PackedImages& images, const BurstTile& tile) {
  if (tile.skip != 0 || tile.clipHeight <= 0 || tile.clipWidth <= 0) return;
  const int32_t width = images.width;
  const int32_t height = images.height;
  const int32_t destColumn = ClampInt(TruncToInt32(tile.dstX), 0, width);
  const int32_t destRow = ClampInt(TruncToInt32(tile.dstY), 0, height);
  const int32_t srcColumn = ClampInt(TruncToInt32(tile.srcX), 0, width);
  const int32_t srcRow = ClampInt(TruncToInt32(tile.srcY), 0, height);
  const int32_t columns =
      std::min({tile.clipWidth, width - destColumn, width - srcColumn});
  const int32_t rows =
      std::min({tile.clipHeight, height - destRow, height - srcRow});
  if (columns <= 0) return;
  const size_t bytes = static_cast<size_t>(columns) * kBytesPerPixel;
  const size_t destByte = static_cast<size_t>(destColumn) * kBytesPerPixel;
  const size_t srcByte = static_cast<size_t>(srcColumn) * kBytesPerPixel;
  for (int32_t i = 0; i < rows; ++i) {
    std::memcpy(images.OutRow(destRow + i) + destByte,
                images.FromRow(srcRow + i) + srcByte, bytes);
  }
}

}  // namespace

BurstMotion MakeBurstMotion(int32_t width, int32_t height, const BurstStyle& style,
                            double progress) {
  BurstMotion motion;
  motion.width = width;
  motion.height = height;
  motion.progress = progress;
  // Tile size and centre: integer divisions, then doubles.
  motion.tileWidth = static_cast<double>(width / style.widthDivisor);
  motion.tileHeight = static_cast<double>(height / style.heightDivisor);
  motion.centreX = static_cast<double>(width / 2);
  motion.centreY = static_cast<double>(height / 2);
  motion.travel = static_cast<double>(width) * progress * 0.5;
  motion.scale = 1.0 - progress;
  return motion;
}

void PlaceTiles(const BurstMotion& motion, const BurstStyle& style, TileGrid grid,
                BurstTile* tiles) {
  const int32_t count = grid.TileCount();
  for (int32_t t = 0; t < count; ++t) {
    const int32_t col = t % grid.columns;
    const int32_t row = t / grid.columns;
    BurstTile& tile = tiles[t];
    tile.srcX = static_cast<double>(col) * motion.tileWidth - motion.centreX;
    tile.srcY = motion.centreY - static_cast<double>(row) * motion.tileHeight;
    tile.dstX = style.moveX(motion, tile.srcX);
    if (tile.srcX != 0.0) {
      tile.dstY = style.moveY(motion, tile.srcX, tile.srcY, tile.dstX);
    } else {
      // On the centre column the slope is undefined: the tile keeps to the
      // height of the tile before it (tile 0, only for W <= 1, keeps its own).
      tile.dstY = t > 0 ? tiles[t - 1].dstY : tile.srcY;
    }
  }
}

int32_t VisibleLengthOfTruncatedSize(double origin, double scaledSize,
                                     int32_t limit) {
  const double size = static_cast<double>(TruncToInt32(scaledSize));
  const double end = static_cast<double>(limit);
  return TruncToInt32(size + std::min(origin, 0.0) -
                      std::max(size + origin - end, 0.0));
}

int32_t VisibleLengthOfUnroundedSize(double origin, double scaledSize,
                                     int32_t limit) {
  const double end = static_cast<double>(limit);
  return TruncToInt32(std::min(origin, 0.0) + scaledSize -
                      std::max(origin + scaledSize - end, 0.0));
}

void RenderBurstPlanar(const BurstStyle& style, YuvFrame* out, const YuvFrame* from,
                       const YuvFrame* to, const TransParams* params) {
  PlanarFrames frames;
  if (!OpenPlanar(style.planarName, out, from, to, params, &frames)) return;
  const BurstMotion motion =
      MakeBurstMotion(frames.width, frames.height, style, LinearFraction(*params));
  TileArray tiles;
  PlaceTiles(motion, style, style.planarGrid, tiles.data());

  CopyPlanarBackground(frames);
  const PlanarSampling sampling = PlanarSampling::From(motion);
  if (sampling.columns == 0 || sampling.rows == 0) return;
  for (int32_t t = 0; t < style.planarGrid.TileCount(); ++t) {
    DrawPlanarTile(frames, sampling, PlanarTileOrigin::From(motion, tiles[t]));
  }
}

void RenderBurstPacked(const BurstStyle& style, ImageHandle out, ImageHandle from,
                       ImageHandle to, const TransParams* params) {
  PackedImages images;
  if (!OpenPacked(style.packedName, out, from, to, params, &images)) return;
  const BurstMotion motion =
      MakeBurstMotion(images.width, images.height, style, LinearFraction(*params));
  TileArray tiles;
  const int32_t count = style.packedGrid.TileCount();
  PlaceTiles(motion, style, style.packedGrid, tiles.data());
  for (int32_t t = 0; t < count; ++t) ClipPackedTile(motion, style, &tiles[t]);

  std::memcpy(images.out, images.to, images.ImageBytes());
  for (int32_t t = 0; t < count; ++t) CopyPackedTile(images, tiles[t]);
}

}  // namespace erasefx
