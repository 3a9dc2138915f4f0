// Linear Wipe. Every pixel has a diagonal coordinate D = F - x - y, F being
// the sweep position: large D lies toward the top-left, behind the edge.
// The planar renderer weighs its band in single precision over D = -1 to
// 567; the packed renderer weighs it with integer steps over D = 2 to 565.
#include "transitions/linear_wipe.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "frame/blend.h"
#include "frame/counts.h"
#include "frame/packed.h"
#include "frame/planar.h"
#include "frame/progress.h"
#include "host/image_proc.h"

namespace erasefx {
namespace {

// Measured across the edge, the band is 400 pixels wide.
constexpr float kBandAcross = 400.0f;

// Planar band: g = trunc(D * s) lies in 0..400 exactly for D = -1 to 567;
// from D = 568 on g > 400 ("to"), up to D = -2 g < 0 ("from").
constexpr int32_t kPlanarBandFirst = -1;
constexpr int32_t kPlanarBandLast = 567;
constexpr int32_t kPlanarBandSize = kPlanarBandLast - kPlanarBandFirst + 1;

// Per-call values shared by both renderers.
struct WipeSweep {
  float s = 0;         // sin(pi/4) rounded to single precision: 0.70710677
  float k = 0;         // 400 / s in single precision: 565.68542
  int32_t e = 0;       // trunc(k): 565
  int32_t length = 0;  // B, the distance the sweep travels
  int32_t position = 0;  // F, clamped to where the picture stops changing

  static WipeSweep From(int32_t width, int32_t height,
                        const TransParams& params) {
    WipeSweep sweep;
    sweep.s = static_cast<float>(std::sin(0.7853981633974483));
    sweep.k = kBandAcross / sweep.s;
    sweep.e = TruncToInt32(sweep.k);
    sweep.length =
        TruncToInt32(static_cast<float>(width + height) + sweep.k);
    const int32_t f = TruncToInt32(static_cast<double>(sweep.length) *
                                   (params.position / params.duration));
    // At F <= -2 every pixel of either renderer shows "from"; at
    // F >= W + H + 568 every pixel shows "to". Clamping there keeps the
    // picture and keeps F - x - y within int32.
    sweep.position = ClampInt(f, -2, width + height + 568);
    return sweep;
  }
};

// The planar band weights, l and 255 - l, for D = -1 to 567.
struct PlanarBandTable {
  std::array<float, kPlanarBandSize> toWeight;
  std::array<float, kPlanarBandSize> fromWeight;

  explicit PlanarBandTable(float s) {
    for (int32_t d = kPlanarBandFirst; d <= kPlanarBandLast; ++d) {
      const int32_t g = TruncToInt32(static_cast<float>(d) * s);
      const float l = static_cast<float>(g * 255.0 / 400.0);
      toWeight[d - kPlanarBandFirst] = l;
      fromWeight[d - kPlanarBandFirst] = 255.0f - l;
    }
  }
};

uint8_t PlanarBandSample(const PlanarBandTable& table, int32_t d,
                         uint8_t from, uint8_t to) {
  const int32_t i = d - kPlanarBandFirst;
  const float mixed = static_cast<float>(from) * table.fromWeight[i] / 255.0f +
                      static_cast<float>(to) * table.toWeight[i] / 255.0f;
  return static_cast<uint8_t>(TruncToInt32(mixed));
}

// One planar row whose first sample has diagonal coordinate `d0`; each
// further sample lies `step` columns on (1 for luma, 2 for chroma, whose
// samples take the D of their block's even column and row).
void DrawPlanarRow(const PlanarBandTable& table, int32_t d0, int32_t step,
                   int32_t samples, uint8_t* out, const uint8_t* from,
                   const uint8_t* to) {
  // Samples 0 .. toEnd - 1 have D >= 568; samples from fromStart on D <= -2.
  const int32_t toEnd =
      d0 <= kPlanarBandLast
          ? 0
          : std::min(samples, (d0 - kPlanarBandLast - 1) / step + 1);
  const int32_t fromStart =
      d0 < kPlanarBandFirst
          ? 0
          : std::min(samples, (d0 - kPlanarBandFirst + step) / step);
  std::memcpy(out, to, static_cast<size_t>(toEnd));
  for (int32_t i = toEnd; i < fromStart; ++i) {
    out[i] = PlanarBandSample(table, d0 - step * i, from[i], to[i]);
  }
  std::memcpy(out + fromStart, from + fromStart,
              static_cast<size_t>(samples - fromStart));
}

// Packed band weight of a pixel at diagonal coordinate d: 255 at d = 565,
// falling by 181/400 per column, 0 from d = 2 down.
int32_t PackedWeight(int32_t step, int32_t d) {
  return std::max(0, step * d / 400);
}

void BlendPackedColumns(int32_t step, int32_t g, int32_t x0, int32_t x1,
                        uint8_t* out, const uint8_t* from, const uint8_t* to) {
  for (int32_t x = x0; x < x1; ++x) {
    const int32_t m = PackedWeight(step, g - x);
    for (int32_t byte = x * kBytesPerPixel; byte < (x + 1) * kBytesPerPixel;
         ++byte) {
      out[byte] = BlendSummedShift8(to[byte], from[byte], m);
    }
  }
}

// One packed picture row whose column 0 has diagonal coordinate g; the
// output row already holds "from".
void DrawPackedRow(const WipeSweep& sweep, int32_t step, int32_t width,
                   int32_t g, uint8_t* out, const uint8_t* from,
                   const uint8_t* to) {
  if (g <= 0) return;
  if (g < sweep.e) {
    // The band reaches into the row but no column is fully "to"; columns
    // from g - 1 on keep "from".
    BlendPackedColumns(step, g, 0, std::min(g - 1, width), out, from, to);
    return;
  }
  // Once "to" has begun, every column right of it is blended, down to
  // weight 0.
  const int32_t toPixels = std::min(g - sweep.e, width);
  std::memcpy(out, to, static_cast<size_t>(toPixels) * kBytesPerPixel);
  BlendPackedColumns(step, g, toPixels, width, out, from, to);
}

}  // namespace
}  // namespace erasefx

using namespace erasefx;

void TrLinearWipeYUV(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                     const TransParams* params) {
  PlanarFrames frames;
  if (!OpenPlanar(out, from, to, &frames)) return;
  const WipeSweep sweep = WipeSweep::From(frames.width, frames.height, *params);
  const PlanarBandTable table(sweep.s);

  for (int32_t y = 0; y < frames.height; ++y) {
    DrawPlanarRow(table, sweep.position - y, 1, frames.width,
                  frames.outY.Row(y), frames.fromY.Row(y), frames.toY.Row(y));
  }
  for (int32_t cy = 0; cy < frames.chromaHeight; ++cy) {
    const int32_t d0 = sweep.position - 2 * cy;
    DrawPlanarRow(table, d0, 2, frames.chromaWidth, frames.outU.Row(cy),
                  frames.fromU.Row(cy), frames.toU.Row(cy));
    DrawPlanarRow(table, d0, 2, frames.chromaWidth, frames.outV.Row(cy),
                  frames.fromV.Row(cy), frames.toV.Row(cy));
  }
}

// The packed renderer steps all three images by the output's reported bytes
// per row. A reported value below the pixels of a row (zero, negative, or
// short enough that rows would overlap) describes no image this renderer can
// address, so nothing is drawn. Only the pixels of each row are written:
// bytes between rows belong to no pixel of the image.
void TrLinearWipeRGB(ImageHandle out, ImageHandle from, ImageHandle to,
                     const TransParams* params) {
  PackedImages images;
  if (!OpenPacked(out, from, to, &images)) return;
  const int32_t reportedStride = ImageGetStride(out);
  if (reportedStride < 0 ||
      static_cast<size_t>(reportedStride) < images.rowSize) {
    return;
  }
  images.rowSize = static_cast<size_t>(reportedStride);
  const size_t pixelBytes = PackedRowSize(images.width);

  if (images.rowSize == pixelBytes) {
    std::memcpy(images.out, images.from, images.ImageBytes());
  } else {
    for (int32_t row = 0; row < images.height; ++row) {
      std::memcpy(images.OutRow(row), images.FromRow(row), pixelBytes);
    }
  }

  const WipeSweep sweep = WipeSweep::From(images.width, images.height, *params);
  const int32_t step = TruncToInt32(sweep.s * 256.0f);  // 181
  for (int32_t y = 0; y < images.height; ++y) {
    const int32_t row = images.MemoryRow(y);
    DrawPackedRow(sweep, step, images.width, sweep.position - y,
                  images.OutRow(row), images.FromRow(row), images.ToRow(row));
  }
}
