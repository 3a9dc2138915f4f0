// Linear Wipe, one sample at a time.
#include "tests/reference/references.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tests/reference/reference_support.h"

namespace erasefx::reference {
namespace {

// The geometry of a diagonal band that crosses the picture. Both versions share it, but the planar
// one uses only s and f.
struct Sweep {
  float s;
  float k;
  int32_t e;
  int32_t b;
  int32_t f;
};

// For 400 x 300: s is about 0.7071, k about 565.69, e = 565 and b = 1265. Half-way through, f is
// 632.
Sweep SweepOf(int32_t width, int32_t height, const TransParams& params) {
  Sweep sweep;
  // The sine of 45 degrees. It turns the diagonal sum x + y into a distance across the band, which
  // is 400 wide.
  sweep.s = static_cast<float>(std::sin(0.7853981633974483));
  sweep.k = 400.0f / sweep.s;
  sweep.e = Trunc(static_cast<double>(sweep.k));
  sweep.b = Trunc(static_cast<double>(static_cast<float>(width + height) + sweep.k));
  // The position is not eased. When f reaches b, the far corner of a 400 x 300 picture has d = 567
  // and so g = 400, which is all "to".
  sweep.f =
      Trunc(static_cast<double>(sweep.b) * (params.position / params.duration));
  return sweep;
}

// One planar sample whose pixel has diagonal coordinate d.
uint8_t PlanarSample(const Sweep& sweep, int64_t d, uint8_t from, uint8_t to) {
  // Truncation is towards zero, so d = -1 gives 0 rather than a negative g; its weight of 0 still
  // yields "from".
  const int32_t g = Trunc(static_cast<double>(static_cast<float>(d) * sweep.s));
  if (g > 400) return to;
  if (g < 0) return from;
  // The weight of "to" on a 0..255 scale, kept in float: d = 300 gives g = 212 and a weight of
  // 135.15.
  const float l = static_cast<float>(static_cast<double>(g) * 255.0 / 400.0);
  const float mixed = static_cast<float>(from) * (255.0f - l) / 255.0f +
                      static_cast<float>(to) * l / 255.0f;
  return static_cast<uint8_t>(Trunc(static_cast<double>(mixed)));
}

}  // namespace

void ReferenceLinearWipePlanar(YuvFrame* out, const YuvFrame* from,
                               const YuvFrame* to, const TransParams* params) {
  const PlanarCall call = OpenPlanarCall(out, from, to);
  const Sweep sweep = SweepOf(call.width, call.height, *params);
  for (int32_t y = 0; y < call.height; ++y) {
    for (int32_t x = 0; x < call.width; ++x) {
      // Equal for all pixels with the same x + y, which makes the band run diagonally. It shrinks
      // away from the first corner, so that corner changes first.
      const int64_t d = static_cast<int64_t>(sweep.f) - x - y;
      call.out.Y(x, y) = PlanarSample(sweep, d, call.from.Y(x, y), call.to.Y(x, y));
      if (y % 2 == 0 && x % 2 == 0) {
        call.out.U(x, y) =
            PlanarSample(sweep, d, call.from.U(x, y), call.to.U(x, y));
        call.out.V(x, y) =
            PlanarSample(sweep, d, call.from.V(x, y), call.to.V(x, y));
      }
    }
  }
}

// Steps all three images by the output's reported bytes per row.
void ReferenceLinearWipePacked(ImageHandle out, ImageHandle from, ImageHandle to,
                               const TransParams* params) {
  // Size and stride are read from the output alone, so the other two images must have at least its
  // rows and the same row layout.
  const int32_t width = ImageGetWidth(out);
  const int32_t height = ImageGetHeight(out);
  const int32_t stride = ImageGetStride(out);
  // A reported row shorter than the row's pixels describes no image.
  if (stride < 4 * width) return;
  const size_t rowSize = static_cast<size_t>(stride);
  const PackedView outView{ImageGetBits(out), rowSize};
  const PackedView fromView{ImageGetBits(from), rowSize};
  const PackedView toView{ImageGetBits(to), rowSize};
  const Sweep sweep = SweepOf(width, height, *params);
  // The sine in 1/256 steps, 181, so that the packed weights stay in whole numbers.
  const int32_t a = Trunc(static_cast<double>(sweep.s * 256.0f));
  // The "from" pixels of every row; the bytes between rows are no pixel's.
  for (int32_t row = 0; row < height; ++row) {
    std::memcpy(outView.Pixel(0, row), fromView.Pixel(0, row),
                4 * static_cast<size_t>(width));
  }
  const auto blend = [&](int32_t row, int64_t g, int32_t x) {
    // At g - x = 300 this is 181 * 300 / 400 = 135. The callers keep g - x at 565 or less, which
    // gives 255 at most; the max covers columns beyond g.
    const int64_t m = std::max<int64_t>(0, a * (g - x) / 400);
    for (int32_t k = 0; k < 4; ++k) {
      outView.Pixel(x, row)[k] = static_cast<uint8_t>(
          BlendSummedShift8(toView.Pixel(x, row)[k], fromView.Pixel(x, row)[k],
                            static_cast<int32_t>(m)));
    }
  };
  for (int32_t y = 0; y < height; ++y) {
    // Rows are counted from the buffer's last one, so the sweep starts there.
    const int32_t row = height - 1 - y;
    // n is the number of leading columns that are already all "to", and g is where the band ends
    // in this row.
    const int64_t n = static_cast<int64_t>(sweep.f) - sweep.e - y;
    const int64_t g = n + sweep.e;
    // The band hasn't reached this row, which keeps its copy of "from".
    if (g <= 0) continue;
    // The band is still entering, so no column is fully "to". The loop stops before column g - 1,
    // whose weight is already 0 (181 * 1 / 400).
    if (g < sweep.e) {
      for (int32_t x = 0; x < std::min<int64_t>(g - 1, width); ++x) blend(row, g, x);
      continue;
    }
    // n is at least 0 here because g >= e; it can exceed the width late in the sweep.
    const int32_t toPixels = static_cast<int32_t>(std::min<int64_t>(n, width));
    std::memcpy(outView.Pixel(0, row), toView.Pixel(0, row),
                4 * static_cast<size_t>(toPixels));
    for (int32_t x = toPixels; x < width; ++x) blend(row, g, x);
  }
}

}  // namespace erasefx::reference
