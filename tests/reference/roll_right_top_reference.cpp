// Roll_right_top, one sample at a time.
#include "tests/reference/references.h"

#include <algorithm>
#include <cmath>

#include "tests/reference/reference_support.h"

namespace erasefx::reference {
namespace {

// The corner and the fold row are 64-bit because Trunc can return the ends of the int32 range, and
// sums with them must not overflow.
struct FoldCall {
  int32_t band;     // B
  int32_t shadow;   // T
  int64_t corner;   // V
  int64_t foldRow;  // Y0
};

FoldCall Values(int32_t width, int32_t height, const TransParams& params) {
  int32_t r = 78, shadow = 28;
  if (width < 300) {
    r = 32, shadow = 8;
  } else if (width < 400) {
    r = 48, shadow = 8;
  } else if (width < 600) {
    r = 56, shadow = 12;
  } else if (width < 800) {
    r = 64, shadow = 20;
  }
  FoldCall c;
  // r = 32 gives 136 and r = 78 gives 331.
  c.band = Trunc(3 * r * 1.414 + 0.5);
  c.shadow = shadow;
  const double m = std::min(width, height);
  const double wh = width - height;
  // This equals (W + H) / 2 times the square root of 2, so the corner ends at about W + H. For 400
  // x 300 it is about 494.97; at the end p = 495, V = 700 and Y0 = -400, which puts the whole
  // picture in the triangle.
  const double diagonal = 0.5 * std::sqrt(2 * (wh * wh)) + std::sqrt(2 * (m * m));
  const double p = Trunc(EasedPosition(params) * diagonal / params.duration + 0.5);
  // Squaring drops the sign of p, so the corner is never negative and Y0 never exceeds the height.
  c.corner = Trunc(std::sqrt(2 * (p * p)) + 0.5);
  c.foldRow = height - c.corner;
  return c;
}

// The flap's shading at distance d from the fold.
int32_t FoldShaded(const FoldCall& c, int32_t v, int64_t d) {
  // Only the quarter of the band nearest the fold is shaded. There the value climbs from 16 at the
  // fold to v: with B = 136, v = 116 and d = 17 it is 66. The cap of 235 applies to this ramp
  // alone.
  if (d * 1024 > c.band * 256) return v;
  const int64_t shaded = (v - 16) * (d * 1024) / (c.band * 256) + 16;
  return static_cast<int32_t>(std::min<int64_t>(shaded, 235));
}

enum class Region { kTriangle, kFlap, kRest };

Region RegionOf(const FoldCall& c, int32_t x, int32_t y, bool packed) {
  if (y <= c.foldRow) return Region::kRest;
  // d is the distance in columns from the diagonal fold. With H = 300, V = 200 and Y0 = 100, row
  // 150 has its fold at x = 50: the triangle lies left of it, the flap reaches up to x = 199 and
  // the rest follows. The pixel at d = 0 belongs to the flap in packed images, but to the triangle
  // in planar ones.
  const int64_t d = x - (y - c.foldRow);
  if (packed ? d < 0 : d <= 0) return Region::kTriangle;
  if (x < c.corner) return Region::kFlap;
  return Region::kRest;
}

// Calls shade(x, y, k) for every shadowed pixel: its samples s become
// s * k / T.
template <typename Shade>
void ForEachShadowPixel(const FoldCall& c, int32_t width, int32_t height,
                        Shade shade) {
  const int64_t t = c.shadow;
  for (int64_t y = std::max<int64_t>(c.foldRow + t, 0); y < height; ++y) {
    for (int64_t x = c.corner; x < std::min<int64_t>(c.corner + t, width); ++x) {
      // The shadow deepens over its first T rows and fades to the right. For T = 8, a = 0 gives k
      // = 8, no change; at a = 8, j = 0 gives k = 0 and j = 4 gives k = 4, half the value. The
      // start row keeps a from going negative.
      const int64_t a = std::min<int64_t>(y - c.foldRow - t, t);
      const int64_t j = x - c.corner;
      const int64_t k = t - (a * (t - j)) / t;
      shade(static_cast<int32_t>(x), static_cast<int32_t>(y),
            static_cast<int32_t>(k));
    }
  }
}

}  // namespace

void ReferenceRollRightTopPlanar(YuvFrame* out, const YuvFrame* from,
                                 const YuvFrame* to, const TransParams* params) {
  const PlanarCall call = OpenPlanarCall(out, from, to);
  const FoldCall c = Values(call.width, call.height, *params);
  for (int32_t y = 0; y < call.height; ++y) {
    for (int32_t x = 0; x < call.width; ++x) {
      const Region region = RegionOf(c, x, y, false);
      const PlanarView& src = region == Region::kTriangle ? call.to : call.from;
      int32_t sx = x, sy = y;
      if (region == Region::kFlap) {
        // Reflects the pixel across the fold: with Y0 = 100, (60, 150) reads (50, 160). The flap's
        // limits keep this inside the picture, as x < V makes sy less than the height and d > 0
        // makes sx less than x.
        sx = static_cast<int32_t>(y - c.foldRow);
        sy = static_cast<int32_t>(x + c.foldRow);
      }
      int32_t luma = src.Y(sx, sy);
      if (region == Region::kFlap) luma = FoldShaded(c, luma, x - (y - c.foldRow));
      call.out.Y(x, y) = static_cast<uint8_t>(luma);
      // Up to four pixels write each chroma sample and the last in scan order decides, so the loop
      // order matters where regions meet.
      call.out.U(x, y) = src.U(sx, sy);
      call.out.V(x, y) = src.V(sx, sy);
    }
  }
  // Runs after the whole picture is written, since it scales the output in place. Only luma is
  // darkened.
  ForEachShadowPixel(c, call.width, call.height,
                     [&](int32_t x, int32_t y, int32_t k) {
                       call.out.Y(x, y) =
                           static_cast<uint8_t>(call.out.Y(x, y) * k / c.shadow);
                     });
}

void ReferenceRollRightTopPacked(ImageHandle out, ImageHandle from, ImageHandle to,
                                 const TransParams* params) {
  const PackedCall call = OpenPackedCall(out, from, to);
  const FoldCall c = Values(call.width, call.height, *params);
  for (int32_t y = 0; y < call.height; ++y) {
    for (int32_t x = 0; x < call.width; ++x) {
      const Region region = RegionOf(c, x, y, true);
      // Regions are worked out in picture rows, so the target and the mirrored source each need
      // converting to memory rows.
      const int32_t row = call.MemoryRow(y);
      uint8_t* target = call.out.Pixel(x, row);
      const PackedView& src = region == Region::kTriangle ? call.to : call.from;
      if (region != Region::kFlap) {
        for (int32_t k = 0; k < 4; ++k) target[k] = src.Pixel(x, row)[k];
        continue;
      }
      const int64_t d = x - (y - c.foldRow);
      const uint8_t* mirror =
          src.Pixel(static_cast<int32_t>(y - c.foldRow),
                    call.MemoryRow(static_cast<int32_t>(x + c.foldRow)));
      // FoldShaded already returns the value unchanged beyond a quarter of the band, so this limit
      // only decides the fourth byte: mirrored from here on, taken from the pixel's own place in
      // "from" nearer the fold.
      if (d >= c.band) {
        for (int32_t k = 0; k < 4; ++k) target[k] = mirror[k];
        continue;
      }
      for (int32_t k = 0; k < 3; ++k)
        target[k] = static_cast<uint8_t>(FoldShaded(c, mirror[k], d));
      target[3] = call.from.Pixel(x, row)[3];
    }
  }
  ForEachShadowPixel(c, call.width, call.height,
                     [&](int32_t x, int32_t y, int32_t k) {
                       uint8_t* target = call.out.Pixel(x, call.MemoryRow(y));
                       for (int32_t b = 0; b < 3; ++b)
                         target[b] = static_cast<uint8_t>(target[b] * k / c.shadow);
                     });
}

}  // namespace erasefx::reference
