// Roll_right_top. The fold line runs at 45 degrees; it cuts the left edge V
// rows above the bottom edge (at row Y0 = H - V) and the bottom edge V
// columns right of the left edge. Below it lies the corner triangle ("to");
// beside it, up to column V, the flap: the back of the folded corner, "from"
// mirrored about the fold line and darkened toward it. Right of the flap's
// vertical edge a shadow falls on "from". The planar renderer counts the
// fold line's own pixels to the triangle, the packed renderer to the flap.
#include "transitions/roll_right_top.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "frame/counts.h"
#include "frame/packed.h"
#include "frame/planar.h"
#include "frame/progress.h"

namespace erasefx {
namespace {

constexpr int32_t kFoldFloor = 16;
constexpr int32_t kFoldCeiling = 235;
constexpr int32_t kByteValues = 256;

struct FoldSizes {
  int32_t band;    // B: how far from the fold the flap darkens, times four
  int32_t shadow;  // T: width of the shadow, and the rows it fades in over
};

FoldSizes FoldSizesFor(int32_t width) {
  int32_t roll = 78, shadow = 28;
  if (width < 300) {
    roll = 32, shadow = 8;
  } else if (width < 400) {
    roll = 48, shadow = 8;
  } else if (width < 600) {
    roll = 56, shadow = 12;
  } else if (width < 800) {
    roll = 64, shadow = 20;
  }
  return FoldSizes{ToCount(static_cast<double>(3 * roll) * 1.414), shadow};
}

// The distance between the bottom-left and the top-right corner measured at
// 45 degrees, (W + H) / sqrt(2), in the form whose rounding the picture keeps.
double DiagonalLength(int32_t width, int32_t height) {
  const double across = static_cast<double>(width) - height;
  const double shorter = std::min(width, height);
  return 0.5 * std::sqrt(2 * (across * across)) +
         std::sqrt(2 * (shorter * shorter));
}

// Fold shading of a flap sample d columns right of the fold line. Since
// (v - 16) is at least -16 and the factor is at most 1, the result never
// drops below 0: a sample under 16 rises toward 16 and no lower clamp is due.
uint8_t FoldShade(int32_t value, int32_t distance, int32_t band) {
  const int32_t shaded =
      (value - kFoldFloor) * (distance * 1024) / (band * 256) + kFoldFloor;
  return static_cast<uint8_t>(std::min(shaded, kFoldCeiling));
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

  static FoldLayout From(int32_t width, int32_t height,
                         const TransParams& params) {
    FoldLayout layout;
    layout.width = width;
    layout.height = height;
    layout.sizes = FoldSizesFor(width);
    const int32_t fold = ToCount(EasedPosition(params) *
                                 DiagonalLength(width, height) / params.duration);
    const double foldDistance = fold;
    const int32_t corner = ToCount(std::sqrt(2 * (foldDistance * foldDistance)));
    // From V = W + H on every pixel lies in the corner triangle in both
    // renderers, so larger corners (positions far outside the transition)
    // draw the same picture; the clamp keeps the row arithmetic in range.
    layout.corner = std::min(corner, width + height);
    layout.foldRow = height - layout.corner;
    layout.shadeReach = layout.sizes.band * 256 / 1024;
    layout.shade.resize(static_cast<size_t>(layout.shadeReach + 1) * kByteValues);
    for (int32_t d = 0; d <= layout.shadeReach; ++d) {
      for (int32_t v = 0; v < kByteValues; ++v) {
        layout.shade[static_cast<size_t>(d) * kByteValues + v] =
            FoldShade(v, d, layout.sizes.band);
      }
    }
    return layout;
  }

  // Column of the fold line in picture row y, for rows below Y0.
  int32_t FoldColumn(int32_t y) const { return y - foldRow; }
  // Last column of the flap plus one, inside the picture.
  int32_t FlapEnd() const { return std::min(corner, width); }

  uint8_t Shaded(int32_t value, int32_t distance) const {
    if (distance > shadeReach) return static_cast<uint8_t>(value);
    return shade[static_cast<size_t>(distance) * kByteValues + value];
  }

  // Shadow factor k (of T) at picture row y and shadow column j: it fades in
  // over the shadow's first T rows, then ramps from 0 at column V.
  int32_t ShadowFactor(int32_t y, int32_t j) const {
    const int32_t t = sizes.shadow;
    const int32_t a = std::min(y - foldRow - t, t);
    return t - (a * (t - j)) / t;
  }
  int32_t ShadowFirstRow() const { return std::max(foldRow + sizes.shadow, 0); }
  int32_t ShadowEnd() const { return std::min(corner + sizes.shadow, width); }
};

// ---- planar ----

// One luma row below Y0: the triangle up to the fold column f, the flap up
// to column V (its pixel x shows "from" at column f, row x + Y0), then "from".
void DrawPlanarLumaRow(const FoldLayout& fold, const PlanarFrames& frames,
                       int32_t y) {
  uint8_t* out = frames.outY.Row(y);
  const int32_t f = fold.FoldColumn(y);
  const int32_t triangleEnd = std::min(f + 1, frames.width);
  std::memcpy(out, frames.toY.Row(y), static_cast<size_t>(triangleEnd));
  const int32_t flapEnd = fold.FlapEnd();
  for (int32_t x = triangleEnd; x < flapEnd; ++x) {
    out[x] = fold.Shaded(frames.fromY.Row(x + fold.foldRow)[f], x - f);
  }
  const int32_t restStart = std::max(triangleEnd, flapEnd);
  std::memcpy(out + restStart, frames.fromY.Row(y) + restStart,
              static_cast<size_t>(frames.width - restStart));
}

// First chroma sample whose deciding column min(2 cx + 1, W - 1) lies right
// of `column` (column >= 0).
int32_t FirstChromaRightOf(int32_t column, const PlanarFrames& frames) {
  if (column >= frames.width - 1) return frames.chromaWidth;
  return (column + 1) / 2;
}

// One chroma row of one plane. The last pixel visited in a 2 x 2 block, its
// bottom-right pixel where that lies inside the frame, decides the sample,
// which comes unshaded from the chroma sample under that pixel's source.
void DrawPlanarChromaRow(const FoldLayout& fold, const PlanarFrames& frames,
                         int32_t cy, uint8_t* out, const Plane<const uint8_t>& from,
                         const Plane<const uint8_t>& to) {
  const int32_t py = std::min(2 * cy + 1, frames.height - 1);
  if (py <= fold.foldRow) {
    std::memcpy(out, from.Row(cy), static_cast<size_t>(frames.chromaWidth));
    return;
  }
  const int32_t f = fold.FoldColumn(py);
  const int32_t triangleEnd = FirstChromaRightOf(f, frames);
  const int32_t flapEnd =
      std::max(triangleEnd, FirstChromaRightOf(fold.corner - 1, frames));
  std::memcpy(out, to.Row(cy), static_cast<size_t>(triangleEnd));
  for (int32_t cx = triangleEnd; cx < flapEnd; ++cx) {
    const int32_t px = std::min(2 * cx + 1, frames.width - 1);
    out[cx] = from.Row((px + fold.foldRow) / 2)[f / 2];
  }
  std::memcpy(out + flapEnd, from.Row(cy) + flapEnd,
              static_cast<size_t>(frames.chromaWidth - flapEnd));
}

void DrawPlanarShadow(const FoldLayout& fold, const PlanarFrames& frames) {
  const int32_t t = fold.sizes.shadow;
  for (int32_t y = fold.ShadowFirstRow(); y < frames.height; ++y) {
    uint8_t* out = frames.outY.Row(y);
    for (int32_t x = fold.corner; x < fold.ShadowEnd(); ++x) {
      out[x] = static_cast<uint8_t>(out[x] * fold.ShadowFactor(y, x - fold.corner) / t);
    }
  }
}

// ---- packed ----

// One picture row below Y0: the triangle left of the fold column f, then the
// flap from f on (the fold line's own pixel included) up to column V.
void DrawPackedRow(const FoldLayout& fold, const PackedImages& images, int32_t y) {
  const int32_t f = fold.FoldColumn(y);
  uint8_t* out = images.OutRow(images.MemoryRow(y));
  const int32_t triangleEnd = std::min(f, images.width);
  std::memcpy(out, images.ToRow(images.MemoryRow(y)),
              static_cast<size_t>(triangleEnd) * kBytesPerPixel);
  const int32_t mirrorColumn = f * kBytesPerPixel;
  for (int32_t x = triangleEnd; x < fold.FlapEnd(); ++x) {
    const int32_t d = x - f;
    const uint8_t* mirror =
        images.FromRow(images.MemoryRow(x + fold.foldRow)) + mirrorColumn;
    uint8_t* pixel = out + static_cast<size_t>(x) * kBytesPerPixel;
    if (d < fold.sizes.band) {
      // The fourth byte keeps the "from" value of the pixel's own position.
      pixel[0] = fold.Shaded(mirror[0], d);
      pixel[1] = fold.Shaded(mirror[1], d);
      pixel[2] = fold.Shaded(mirror[2], d);
    } else {
      std::memcpy(pixel, mirror, kBytesPerPixel);
    }
  }
}

void DrawPackedShadow(const FoldLayout& fold, const PackedImages& images) {
  const int32_t t = fold.sizes.shadow;
  for (int32_t y = fold.ShadowFirstRow(); y < images.height; ++y) {
    uint8_t* out = images.OutRow(images.MemoryRow(y));
    for (int32_t x = fold.corner; x < fold.ShadowEnd(); ++x) {
      const int32_t k = fold.ShadowFactor(y, x - fold.corner);
      uint8_t* pixel = out + static_cast<size_t>(x) * kBytesPerPixel;
      for (int32_t c = 0; c < 3; ++c) {
        pixel[c] = static_cast<uint8_t>(pixel[c] * k / t);
      }
    }
  }
}

}  // namespace
}  // namespace erasefx

using namespace erasefx;

void TrRollRightTopYUV(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                       const TransParams* params) {
  PlanarFrames frames;
  if (!OpenPlanar(out, from, to, &frames)) return;
  const FoldLayout fold = FoldLayout::From(frames.width, frames.height, *params);

  for (int32_t y = 0; y < frames.height; ++y) {
    if (y <= fold.foldRow) {
      std::memcpy(frames.outY.Row(y), frames.fromY.Row(y),
                  static_cast<size_t>(frames.width));
    } else {
      DrawPlanarLumaRow(fold, frames, y);
    }
  }
  for (int32_t cy = 0; cy < frames.chromaHeight; ++cy) {
    DrawPlanarChromaRow(fold, frames, cy, frames.outU.Row(cy), frames.fromU,
                        frames.toU);
    DrawPlanarChromaRow(fold, frames, cy, frames.outV.Row(cy), frames.fromV,
                        frames.toV);
  }
  DrawPlanarShadow(fold, frames);
}

void TrRollRightTopRGB(ImageHandle out, ImageHandle from, ImageHandle to,
                       const TransParams* params) {
  PackedImages images;
  if (!OpenPacked(out, from, to, &images)) return;
  const FoldLayout fold = FoldLayout::From(images.width, images.height, *params);

  std::memcpy(images.out, images.from, images.ImageBytes());
  for (int32_t y = std::max(fold.foldRow + 1, 0); y < images.height; ++y) {
    DrawPackedRow(fold, images, y);
  }
  DrawPackedShadow(fold, images);
}
