// Roll_right_top. The fold line runs at 45 degrees; it cuts the left edge V
// rows above the bottom edge (at row Y0 = H - V) and the bottom edge V
// columns right of the left edge. Below it lies the corner triangle ("to");
// beside it, up to column V, the flap: the back of the folded corner, "from"
// mirrored about the fold line and darkened toward it. Right of the flap's
// vertical edge a shadow falls on "from". The planar renderer counts the
// fold line's own pixels to the triangle, the packed renderer to the flap.
//
// Its plain reading, pixel by pixel: tests/reference/roll_right_top_reference.cpp.
// The rule's per-call values are FoldLayout below; how the work is laid out
// is RollRightTopSchedule.
#include "transitions/roll_right_top.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "frame/counts.h"
#include "frame/packed.h"
#include "frame/planar.h"
#include "frame/progress.h"
#include "frame/roll_widths.h"
#include "frame/rows.h"
#include "kernels/exact_divider.h"
#include "kernels/tiles.h"
#include "kernels/transpose.h"

namespace erasefx {
namespace {

// How the work is laid out, not what it computes: no value here changes a
// byte of the output. The flap is drawn in the square tiles of
// kernels/tiles.h, each in groups of rows copied as transposed blocks as
// tall as the transposing kernels' strips (kernels/transpose.h).
struct RollRightTopSchedule {
  static constexpr int32_t kLumaBlock = kByteStripRows;
  static constexpr int32_t kChromaBlock = kByteStripRows;
  static constexpr int32_t kPackedBlock = kPixelStripRows;
};

constexpr int32_t kFoldFloor = 16;
// About sqrt(2): the band is three roll widths measured across the 45-degree
// fold.
constexpr double kDiagonalFactor = 1.414;
constexpr int32_t kByteValues = 256;

struct FoldSizes {
  int32_t band;    // B: how far from the fold the flap darkens, times four
  int32_t shadow;  // T: width of the shadow, and the rows it fades in over
};

FoldSizes FoldSizesFor(int32_t width) {
  const RollWidths widths = RollWidthsFor(width);
  // trunc(3 x R x 1.414 + 0.5): 3 x R in integers, the product in double.
  return FoldSizes{ToCount(static_cast<double>(3 * widths.roll) * kDiagonalFactor),
                   widths.shadow};
}

// The distance between the bottom-left and the top-right corner measured at
// 45 degrees, (W + H) / sqrt(2), in the form whose rounding the picture keeps.
double DiagonalLength(int32_t width, int32_t height) {
  // In double throughout: (W - H)^2 and m^2 would pass int32 on large
  // frames, and the doubling is exact.
  const double two = static_cast<double>(2);
  const double across = static_cast<double>(width) - static_cast<double>(height);
  const double shorter = static_cast<double>(std::min(width, height));
  return 0.5 * std::sqrt(two * (across * across)) +
         std::sqrt(two * (shorter * shorter));
}

// Fold shading at distance d of every byte value v: (v - 16) x (d x 1024) /
// (B x 256) + 16, truncated toward zero, capped at 235. Since (v - 16) is at
// least -16 and the factor is at most 1, the result never drops below 0: a
// sample under 16 rises toward 16 and no lower clamp is due. Below 16 the
// truncated quotient is the negated one of the value as far above 16.
// As d x 1024 <= D = B x 256, the numerator is at most 239 D, and 239 D^2
// stays below 2^42 for every D < 135000; the widest band makes D = 84736.
void FillFoldShadeRow(int32_t distance, int32_t band, uint8_t* row) {
  const ExactDivider divisor(band * 256);
  const int32_t step = distance * 1024;
  int32_t quotient[kByteValues];
  for (int32_t v = kFoldFloor; v < kByteValues; ++v) {
    quotient[v] = divisor.Divide((v - kFoldFloor) * step);
  }
  for (int32_t v = 0; v < kByteValues; ++v) {
    const int32_t shaded = v >= kFoldFloor
                               ? quotient[v] + kFoldFloor
                               : kFoldFloor - quotient[2 * kFoldFloor - v];
    row[v] = static_cast<uint8_t>(std::min(shaded, kShadeCeiling));
  }
}

struct FoldLayout {
  int32_t width = 0;
  int32_t height = 0;
  FoldSizes sizes{};
  int32_t corner = 0;      // V
  int32_t foldRow = 0;     // Y0 = H - V
  int32_t shadeReach = 0;  // the largest d with d * 1024 <= B * 256
  // shade[d * 256 + v]: the fold-shaded value of v at distance d <= reach.
  std::vector<uint8_t> shade;
  // shadowScaled[k * 256 + s] = s * k / T, for the shadow factors k of 0..T.
  std::vector<uint8_t> shadowScaled;

  static FoldLayout From(int32_t width, int32_t height, const TransParams& params) {
    FoldLayout layout;
    layout.width = width;
    layout.height = height;
    layout.sizes = FoldSizesFor(width);
    const int32_t fold = ToCount(EasedPosition(params) *
                                 DiagonalLength(width, height) / params.duration);
    // sqrt(2 P^2) in double, where P^2 cannot overflow.
    const double foldDistance = static_cast<double>(fold);
    const int32_t corner =
        ToCount(std::sqrt(static_cast<double>(2) * (foldDistance * foldDistance)));
    // From V = W + H on every pixel lies in the corner triangle in both
    // renderers, so larger corners (positions far outside the transition)
    // draw the same picture; the clamp keeps the row arithmetic in range.
    layout.corner = std::min(corner, width + height);
    layout.foldRow = height - layout.corner;
    layout.shadeReach = layout.sizes.band * 256 / 1024;
    layout.shade.resize(static_cast<size_t>(layout.shadeReach + 1) * kByteValues);
    for (int32_t d = 0; d <= layout.shadeReach; ++d) {
      FillFoldShadeRow(d, layout.sizes.band,
                       layout.shade.data() + static_cast<size_t>(d) * kByteValues);
    }
    // s x k <= 255 x 28, far inside the divider's range.
    const int32_t t = layout.sizes.shadow;
    const ExactDivider byShadow(t);
    layout.shadowScaled.resize(static_cast<size_t>(t + 1) * kByteValues);
    for (int32_t k = 0; k <= t; ++k) {
      uint8_t* scaled =
          layout.shadowScaled.data() + static_cast<size_t>(k) * kByteValues;
      for (int32_t v = 0; v < kByteValues; ++v) {
        scaled[v] = static_cast<uint8_t>(byShadow.Divide(v * k));
      }
    }
    return layout;
  }

  // Column of the fold line in picture row y, for rows below Y0.
  int32_t FoldColumn(int32_t y) const { return y - foldRow; }
  // Last column of the flap plus one, inside the picture.
  int32_t FlapEnd() const { return std::min(corner, width); }

  // The shading table row of distance d (d <= shadeReach).
  const uint8_t* ShadeRow(int32_t distance) const {
    return shade.data() + static_cast<size_t>(distance) * kByteValues;
  }

  // How far the shadow has faded in at picture row y: it grows over the
  // shadow's first T rows, then stays at T.
  int32_t ShadowFade(int32_t y) const {
    return std::min(y - foldRow - sizes.shadow, sizes.shadow);
  }
  // Shadow factor k (of T) at fade a and shadow column j: it ramps from 0 at
  // column V once faded in.
  int32_t ShadowFactor(int32_t a, int32_t j) const {
    const int32_t t = sizes.shadow;
    return t - (a * (t - j)) / t;
  }
  int32_t ShadowFirstRow() const { return std::max(foldRow + sizes.shadow, 0); }
  int32_t ShadowEnd() const { return std::min(corner + sizes.shadow, width); }
  // The row of shadowScaled for factor k.
  const uint8_t* ShadowRow(int32_t k) const {
    return shadowScaled.data() + static_cast<size_t>(k) * kByteValues;
  }
  // The shadow's scaling rows for each column at fade a.
  void ShadowRowsFor(int32_t a, const uint8_t** rows) const {
    for (int32_t x = corner; x < ShadowEnd(); ++x) {
      rows[x - corner] = ShadowRow(ShadowFactor(a, x - corner));
    }
  }
};

// ---- planar ----

// The luma flap's part [begin, end) of row y: pixel x shows "from" at column
// f = y - Y0, row x + Y0, shaded for the first columns right of the fold.
void DrawPlanarLumaFlap(const FoldLayout& fold, const PlanarFrames& frames,
                        int32_t y, int32_t begin, int32_t end) {
  uint8_t* __restrict out = frames.outY.Row(y);
  const int32_t f = fold.FoldColumn(y);
  const uint8_t* column = frames.fromY.data + f;
  const ptrdiff_t stride = frames.fromY.stride;
  const int32_t shadedEnd = std::min(end, f + fold.shadeReach + 1);
  int32_t x = begin;
  for (; x < shadedEnd; ++x) {
    out[x] = fold.ShadeRow(x - f)[column[stride * (x + fold.foldRow)]];
  }
  for (; x < end; ++x) out[x] = column[stride * (x + fold.foldRow)];
}

// One luma row below Y0 outside the flap: the triangle up to the fold column
// f, then "from" right of the flap, which ends at column V.
void DrawPlanarLumaRowEnds(const FoldLayout& fold, const PlanarFrames& frames,
                           int32_t y) {
  uint8_t* out = frames.outY.Row(y);
  const int32_t triangleEnd = std::min(fold.FoldColumn(y) + 1, frames.width);
  CopyRun(out, frames.toY.Row(y), triangleEnd);
  const int32_t restStart = std::max(triangleEnd, fold.FlapEnd());
  CopyRun(out + restStart, frames.fromY.Row(y) + restStart,
          frames.width - restStart);
}

// Rows [y, y + 8) of a luma tile's columns [x0, x1): right of the shading of
// the group's last row, whose fold column lies furthest right, the flap is
// "from" transposed, copied in 8 x 8 blocks.
constexpr int32_t kLumaBlock = RollRightTopSchedule::kLumaBlock;

template <typename SpanBegin, typename DrawSpan>
void DrawPlanarLumaGroup(const FoldLayout& fold, const PlanarFrames& frames,
                         int32_t y, int32_t x0, int32_t x1, SpanBegin spanBegin,
                         DrawSpan drawSpan) {
  const int32_t f = fold.FoldColumn(y);
  const int32_t blockBegin =
      std::max(x0, fold.FoldColumn(y + kLumaBlock - 1) + fold.shadeReach + 1);
  const ptrdiff_t fromStride = frames.fromY.stride;
  const bool blocked = x1 - blockBegin >= kLumaBlock;
  if (blocked) {
    TransposeByteStrip(frames.fromY.data + fromStride * (blockBegin + fold.foldRow) +
                           f,
                       fromStride, frames.outY.Row(y) + blockBegin,
                       frames.outY.stride, x1 - blockBegin);
  }
  const int32_t range[2] = {blockBegin, x1};
  for (int32_t row = y; row < y + kLumaBlock; ++row) {
    DrawGaps(std::max(spanBegin(row), x0), x1, range, blocked ? 2 : 0,
             [&](int32_t begin, int32_t end) { drawSpan(row, begin, end); });
  }
}

void DrawPlanarLuma(const FoldLayout& fold, const PlanarFrames& frames) {
  const int32_t firstFoldRow = std::max(fold.foldRow + 1, 0);
  for (int32_t y = 0; y < firstFoldRow && y < frames.height; ++y) {
    CopyRun(frames.outY.Row(y), frames.fromY.Row(y), frames.width);
  }
  for (int32_t y = firstFoldRow; y < frames.height; ++y) {
    DrawPlanarLumaRowEnds(fold, frames, y);
  }
  const auto spanBegin = [&](int32_t y) {
    return std::min(fold.FoldColumn(y) + 1, frames.width);
  };
  const auto drawSpan = [&](int32_t y, int32_t begin, int32_t end) {
    DrawPlanarLumaFlap(fold, frames, y, begin, end);
  };
  DrawInTiles(firstFoldRow, frames.height, fold.FlapEnd(), kLumaBlock, spanBegin,
              drawSpan, [&](int32_t y, int32_t x0, int32_t x1) {
                DrawPlanarLumaGroup(fold, frames, y, x0, x1, spanBegin, drawSpan);
              });
}

// First chroma sample whose deciding column min(2 cx + 1, W - 1) lies right
// of `column` (column >= 0).
int32_t FirstChromaRightOf(int32_t column, const PlanarFrames& frames) {
  if (column >= frames.width - 1) return frames.chromaWidth;
  return (column + 1) / 2;
}

// value / 2 rounded toward minus infinity.
int32_t FloorHalf(int32_t value) {
  return value >= 0 ? value / 2 : -((1 - value) / 2);
}

// The picture row that decides chroma row cy: the block's bottom row where
// that lies inside the frame.
int32_t DecidingRow(int32_t cy, const PlanarFrames& frames) {
  return std::min(2 * cy + 1, frames.height - 1);
}

// Chroma rows whose deciding row lies below Y0 start with the triangle up to
// this sample; the flap ends at FlapChromaEnd.
int32_t TriangleChromaEnd(const FoldLayout& fold, const PlanarFrames& frames,
                          int32_t cy) {
  return FirstChromaRightOf(fold.FoldColumn(DecidingRow(cy, frames)), frames);
}
int32_t FlapChromaEnd(const FoldLayout& fold, const PlanarFrames& frames) {
  return FirstChromaRightOf(fold.corner - 1, frames);
}

// The first chroma row whose deciding row lies below Y0.
int32_t FirstFoldChromaRow(const FoldLayout& fold, const PlanarFrames& frames) {
  int32_t cy = std::max(fold.foldRow / 2, 0);
  while (cy < frames.chromaHeight && DecidingRow(cy, frames) <= fold.foldRow) {
    ++cy;
  }
  return cy;
}

// One chroma row of one plane, apart from the flap. The last pixel visited in
// a 2 x 2 block, its bottom-right pixel where that lies inside the frame,
// decides the sample, which comes unshaded from the chroma sample under that
// pixel's source.
void DrawPlanarChromaRowEnds(const FoldLayout& fold, const PlanarFrames& frames,
                             int32_t cy, uint8_t* out,
                             const Plane<const uint8_t>& from,
                             const Plane<const uint8_t>& to) {
  const int32_t triangleEnd = TriangleChromaEnd(fold, frames, cy);
  const int32_t flapEnd = std::max(triangleEnd, FlapChromaEnd(fold, frames));
  CopyRun(out, to.Row(cy), triangleEnd);
  CopyRun(out + flapEnd, from.Row(cy) + flapEnd, frames.chromaWidth - flapEnd);
}

// The chroma flap's part [begin, end) of row cy: the sample under the mirror
// position of the deciding pixel (px, py), column py - Y0, row px + Y0.
void DrawPlanarChromaFlap(const FoldLayout& fold, const PlanarFrames& frames,
                          int32_t cy, int32_t begin, int32_t end, uint8_t* out,
                          const Plane<const uint8_t>& from) {
  const int32_t f = fold.FoldColumn(DecidingRow(cy, frames));
  const uint8_t* column = from.data + f / 2;
  const ptrdiff_t stride = from.stride;
  // While px = 2 cx + 1 the mirror row (px + Y0) / 2, whose numerator is
  // positive, is cx plus the floor of (Y0 + 1) / 2; only a last sample of an
  // odd width takes its pixel from column W - 1.
  const int32_t unclampedEnd = std::min(end, frames.width / 2);
  const int32_t rowOffset = FloorHalf(fold.foldRow + 1);
  int32_t cx = begin;
  for (; cx < unclampedEnd; ++cx) out[cx] = column[stride * (cx + rowOffset)];
  for (; cx < end; ++cx) {
    const int32_t px = std::min(2 * cx + 1, frames.width - 1);
    out[cx] = column[stride * ((px + fold.foldRow) / 2)];
  }
}

// Rows [cy, cy + 8) of a chroma tile's columns [x0, x1). While every row's
// deciding row is 2 cy + 1, whose fold column f is positive, the mirror
// column f / 2 steps by one per row, so right of the last row's triangle
// and left of a last sample of an odd width the flap is "from" transposed,
// copied in 8 x 8 blocks.
constexpr int32_t kChromaBlock = RollRightTopSchedule::kChromaBlock;

template <typename SpanBegin, typename DrawSpan>
void DrawPlanarChromaGroup(const FoldLayout& fold, const PlanarFrames& frames,
                           int32_t cy, int32_t x0, int32_t x1,
                           const Plane<uint8_t>& out,
                           const Plane<const uint8_t>& from, SpanBegin spanBegin,
                           DrawSpan drawSpan) {
  const int32_t lastRow = cy + kChromaBlock - 1;
  const bool uniform = 2 * lastRow + 1 <= frames.height - 1;
  const int32_t blockBegin = std::max(x0, spanBegin(lastRow));
  const int32_t blockEnd = std::min(x1, frames.width / 2);
  const int32_t f = fold.FoldColumn(DecidingRow(cy, frames));
  const int32_t rowOffset = FloorHalf(fold.foldRow + 1);
  const bool blocked = uniform && blockEnd - blockBegin >= kChromaBlock;
  if (blocked) {
    TransposeByteStrip(from.data + from.stride * (blockBegin + rowOffset) + f / 2,
                       from.stride, out.Row(cy) + blockBegin, out.stride,
                       blockEnd - blockBegin);
  }
  const int32_t range[2] = {blockBegin, blockEnd};
  for (int32_t row = cy; row <= lastRow; ++row) {
    DrawGaps(std::max(spanBegin(row), x0), x1, range, blocked ? 2 : 0,
             [&](int32_t begin, int32_t end) { drawSpan(row, begin, end); });
  }
}

void DrawPlanarChroma(const FoldLayout& fold, const PlanarFrames& frames,
                      const Plane<uint8_t>& out, const Plane<const uint8_t>& from,
                      const Plane<const uint8_t>& to) {
  const int32_t firstFoldRow = FirstFoldChromaRow(fold, frames);
  for (int32_t cy = 0; cy < firstFoldRow; ++cy) {
    CopyRun(out.Row(cy), from.Row(cy), frames.chromaWidth);
  }
  for (int32_t cy = firstFoldRow; cy < frames.chromaHeight; ++cy) {
    DrawPlanarChromaRowEnds(fold, frames, cy, out.Row(cy), from, to);
  }
  const auto spanBegin = [&](int32_t cy) {
    return TriangleChromaEnd(fold, frames, cy);
  };
  const auto drawSpan = [&](int32_t cy, int32_t begin, int32_t end) {
    DrawPlanarChromaFlap(fold, frames, cy, begin, end, out.Row(cy), from);
  };
  DrawInTiles(firstFoldRow, frames.chromaHeight, FlapChromaEnd(fold, frames),
              kChromaBlock, spanBegin, drawSpan,
              [&](int32_t cy, int32_t x0, int32_t x1) {
                DrawPlanarChromaGroup(fold, frames, cy, x0, x1, out, from, spanBegin,
                                      drawSpan);
              });
}

void DrawPlanarShadow(const FoldLayout& fold, const PlanarFrames& frames) {
  const uint8_t* scaleRows[kMaxShadowWidth];
  const int32_t shadowWidth = fold.ShadowEnd() - fold.corner;
  if (shadowWidth <= 0) return;
  int32_t rowsFade = -1;  // the fade scaleRows hold; fades are never negative
  for (int32_t y = fold.ShadowFirstRow(); y < frames.height; ++y) {
    uint8_t* out = frames.outY.Row(y) + fold.corner;
    const int32_t fade = fold.ShadowFade(y);
    if (fade != rowsFade) fold.ShadowRowsFor(fade, scaleRows), rowsFade = fade;
    for (int32_t j = 0; j < shadowWidth; ++j) out[j] = scaleRows[j][out[j]];
  }
}

// ---- packed ----

// Picture rows from max(Y0 + 1, 0) on: the triangle left of the fold column
// f from "to", the rest of the row from "from". The flap is drawn over it;
// its pixels from the band's end on it draws whole, so they are skipped
// here, while the flap's pixels within the band keep the fourth byte
// copied here.
void DrawPackedRowEnds(const FoldLayout& fold, const PackedImages& images,
                       int32_t y) {
  const int32_t memoryRow = images.MemoryRow(y);
  uint8_t* out = images.OutRow(memoryRow);
  const uint8_t* from = images.FromRow(memoryRow);
  const int32_t f = fold.FoldColumn(y);
  const int32_t triangleEnd = std::min(f, images.width);
  const int32_t flapEnd = std::max(fold.FlapEnd(), triangleEnd);
  const int32_t wholeBegin = std::clamp(f + fold.sizes.band, triangleEnd, flapEnd);
  const auto bytes = [](int32_t pixels) {
    return static_cast<size_t>(pixels) * kBytesPerPixel;
  };
  std::memcpy(out, images.ToRow(memoryRow), bytes(triangleEnd));
  std::memcpy(out + bytes(triangleEnd), from + bytes(triangleEnd),
              bytes(wholeBegin - triangleEnd));
  std::memcpy(out + bytes(flapEnd), from + bytes(flapEnd),
              images.rowSize - bytes(flapEnd));
}

// The flap's part [begin, end) of picture row y, from the fold column f on
// (the fold line's own pixel included). Below the band the colour bytes come
// from the mirror position, shaded for the first columns, and the fourth
// byte keeps the "from" value of the pixel's own position (already in the
// output); from the band on the whole pixel comes from the mirror position.
void DrawPackedFlap(const FoldLayout& fold, const PackedImages& images, int32_t y,
                    int32_t begin, int32_t end) {
  const int32_t f = fold.FoldColumn(y);
  uint8_t* __restrict out = images.OutRow(images.MemoryRow(y));
  const size_t mirrorColumn = static_cast<size_t>(f) * kBytesPerPixel;
  const auto mirrorOf = [&](int32_t x) {
    return images.FromRow(images.MemoryRow(x + fold.foldRow)) + mirrorColumn;
  };
  const auto pixelOf = [&](int32_t x) {
    return out + static_cast<size_t>(x) * kBytesPerPixel;
  };
  const int32_t shadedEnd = std::min(end, f + fold.shadeReach + 1);
  const int32_t bandEnd = std::min(end, f + fold.sizes.band);
  int32_t x = begin;
  for (; x < shadedEnd; ++x) {
    MapColourBytes(pixelOf(x), mirrorOf(x), fold.ShadeRow(x - f));
  }
  for (; x < bandEnd; ++x) {
    std::memcpy(pixelOf(x), mirrorOf(x), 3);
  }
  for (; x < end; ++x) {
    std::memcpy(pixelOf(x), mirrorOf(x), kBytesPerPixel);
  }
}

// Rows [y, y + 4) of a tile's columns [x0, x1). Right of the last row's
// shading and left of the first row's band end the colour bytes are "from"
// transposed; right of the last row's band end whole pixels are. Both go in
// 4 x 4 blocks.
constexpr int32_t kPackedBlock = RollRightTopSchedule::kPackedBlock;

template <typename SpanBegin, typename DrawSpan>
void DrawPackedGroup(const FoldLayout& fold, const PackedImages& images, int32_t y,
                     int32_t x0, int32_t x1, SpanBegin spanBegin,
                     DrawSpan drawSpan) {
  const int32_t f = fold.FoldColumn(y);
  const int32_t lastF = fold.FoldColumn(y + kPackedBlock - 1);
  const int32_t colourBegin = std::max(x0, lastF + fold.shadeReach + 1);
  const int32_t colourEnd = std::min(x1, f + fold.sizes.band);
  const int32_t wholeBegin = std::max(x0, lastF + fold.sizes.band);
  const ptrdiff_t stride = -static_cast<ptrdiff_t>(images.rowSize);
  uint8_t* out = images.OutRow(images.MemoryRow(y));
  const auto source = [&](int32_t x) {
    return images.FromRow(images.MemoryRow(x + fold.foldRow)) +
           static_cast<size_t>(f) * kBytesPerPixel;
  };
  const auto target = [&](int32_t x) {
    return out + static_cast<size_t>(x) * kBytesPerPixel;
  };
  int32_t blocked[4];
  int32_t blockedCount = 0;
  if (colourEnd - colourBegin >= kPackedBlock) {
    TransposePixelStrip(source(colourBegin), stride, target(colourBegin), stride,
                        colourEnd - colourBegin, FourthByte::kKept);
    blocked[blockedCount++] = colourBegin;
    blocked[blockedCount++] = colourEnd;
  }
  if (x1 - wholeBegin >= kPackedBlock) {
    TransposePixelStrip(source(wholeBegin), stride, target(wholeBegin), stride,
                        x1 - wholeBegin, FourthByte::kCopied);
    blocked[blockedCount++] = wholeBegin;
    blocked[blockedCount++] = x1;
  }
  for (int32_t row = y; row < y + kPackedBlock; ++row) {
    DrawGaps(std::max(spanBegin(row), x0), x1, blocked, blockedCount,
             [&](int32_t begin, int32_t end) { drawSpan(row, begin, end); });
  }
}

void DrawPackedShadow(const FoldLayout& fold, const PackedImages& images) {
  const uint8_t* scaleRows[kMaxShadowWidth];
  const int32_t shadowWidth = fold.ShadowEnd() - fold.corner;
  if (shadowWidth <= 0) return;
  int32_t rowsFade = -1;  // the fade scaleRows hold; fades are never negative
  for (int32_t y = fold.ShadowFirstRow(); y < images.height; ++y) {
    uint8_t* pixel = images.OutRow(images.MemoryRow(y)) +
                     static_cast<size_t>(fold.corner) * kBytesPerPixel;
    const int32_t fade = fold.ShadowFade(y);
    if (fade != rowsFade) fold.ShadowRowsFor(fade, scaleRows), rowsFade = fade;
    for (int32_t j = 0; j < shadowWidth; ++j, pixel += kBytesPerPixel) {
      MapColourBytes(pixel, pixel, scaleRows[j]);
    }
  }
}

}  // namespace
}  // namespace erasefx

using namespace erasefx;

void TrRollRightTopYUV(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                       const TransParams* params) {
  PlanarFrames frames;
  if (!OpenPlanar(u"TrRollRightTopYUV", out, from, to, params, &frames)) return;
  const FoldLayout fold = FoldLayout::From(frames.width, frames.height, *params);

  DrawPlanarLuma(fold, frames);
  DrawPlanarChroma(fold, frames, frames.outU, frames.fromU, frames.toU);
  DrawPlanarChroma(fold, frames, frames.outV, frames.fromV, frames.toV);
  DrawPlanarShadow(fold, frames);
}

void TrRollRightTopRGB(ImageHandle out, ImageHandle from, ImageHandle to,
                       const TransParams* params) {
  PackedImages images;
  if (!OpenPacked(u"TrRollRightTopRGB", out, from, to, params, &images)) return;
  const FoldLayout fold = FoldLayout::From(images.width, images.height, *params);

  // Rows above the fold line come from "from" whole. They are the last
  // memory rows, one block.
  const int32_t firstFoldRow = std::clamp(fold.foldRow + 1, 0, images.height);
  const size_t untouchedBytes = images.rowSize * static_cast<size_t>(firstFoldRow);
  const size_t untouchedStart = images.ImageBytes() - untouchedBytes;
  std::memcpy(images.out + untouchedStart, images.from + untouchedStart,
              untouchedBytes);
  for (int32_t y = firstFoldRow; y < images.height; ++y) {
    DrawPackedRowEnds(fold, images, y);
  }
  const auto spanBegin = [&](int32_t y) {
    return std::min(fold.FoldColumn(y), images.width);
  };
  const auto drawSpan = [&](int32_t y, int32_t begin, int32_t end) {
    DrawPackedFlap(fold, images, y, begin, end);
  };
  DrawInTiles(firstFoldRow, images.height, fold.FlapEnd(), kPackedBlock, spanBegin,
              drawSpan, [&](int32_t y, int32_t x0, int32_t x1) {
                DrawPackedGroup(fold, images, y, x0, x1, spanBegin, drawSpan);
              });
  DrawPackedShadow(fold, images);
}
