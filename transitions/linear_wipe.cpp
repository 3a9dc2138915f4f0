// Linear Wipe. Every pixel has a diagonal coordinate D = F - x - y, F being
// the sweep position: large D lies toward the top-left, behind the edge.
// The planar renderer weighs its band in single precision over D = -1 to
// 567; the packed renderer weighs it with integer steps over D = 2 to 565.
//
// Its plain reading, pixel by pixel: tests/reference/linear_wipe_reference.cpp.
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
#include "interface/image_proc.h"
#include "kernels/float_blend.h"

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
  float s = 0;           // sin(pi/4) rounded to single precision: 0.70710677
  float k = 0;           // 400 / s in single precision: 565.68542
  int32_t e = 0;         // trunc(k): 565
  int32_t length = 0;    // B, the distance the sweep travels
  int32_t position = 0;  // F, clamped to where the picture stops changing

  static WipeSweep From(int32_t width, int32_t height, const TransParams& params) {
    WipeSweep sweep;
    sweep.s = static_cast<float>(std::sin(0.7853981633974483));
    sweep.k = kBandAcross / sweep.s;
    sweep.e = TruncFloatToInt32(sweep.k);
    sweep.length = TruncFloatToInt32(static_cast<float>(width + height) + sweep.k);
    const int32_t f = TruncToInt32(static_cast<double>(sweep.length) *
                                   (params.position / params.duration));
    // At F <= -2 every pixel of either renderer shows "from"; at
    // F >= W + H + 568 every pixel shows "to". Clamping there keeps the
    // picture and keeps F - x - y within int32.
    sweep.position = ClampInt(f, -2, width + height + 568);
    return sweep;
  }
};

// The planar band weights, l and 255 - l, for D = 567 down to -1. Samples
// of a row run toward smaller D, so the weights of a run of luma samples lie
// one after another from index 567 - D; chroma samples step D by 2, so their
// weights are kept once more split by the parity of that index.
struct PlanarBandTable {
  static constexpr int32_t kHalfSize = (kPlanarBandSize + 1) / 2;
  std::array<float, kPlanarBandSize> toWeight;
  std::array<float, kPlanarBandSize> fromWeight;
  std::array<float, kHalfSize> toWeightByParity[2];
  std::array<float, kHalfSize> fromWeightByParity[2];

  explicit PlanarBandTable(float s) {
    for (int32_t d = kPlanarBandFirst; d <= kPlanarBandLast; ++d) {
      const int32_t g = TruncFloatToInt32(static_cast<float>(d) * s);
      // l = g x 255 / 400, the product and quotient formed in double.
      const float l = static_cast<float>(static_cast<double>(g) * 255.0 / 400.0);
      const int32_t index = kPlanarBandLast - d;
      toWeight[index] = l;
      fromWeight[index] = 255.0f - l;
      toWeightByParity[index & 1][index / 2] = l;
      fromWeightByParity[index & 1][index / 2] = 255.0f - l;
    }
  }

  // The weights of samples whose D is `d` and then falls by `step` (1 or 2)
  // per sample.
  const float* ToWeights(int32_t d, int32_t step) const {
    const int32_t index = kPlanarBandLast - d;
    return step == 1 ? &toWeight[index] : &toWeightByParity[index & 1][index / 2];
  }
  const float* FromWeights(int32_t d, int32_t step) const {
    const int32_t index = kPlanarBandLast - d;
    return step == 1 ? &fromWeight[index]
                     : &fromWeightByParity[index & 1][index / 2];
  }
};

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
  if (toEnd < fromStart) {
    const int32_t d = d0 - step * toEnd;
    BlendBytesFloat(table.FromWeights(d, step), table.ToWeights(d, step),
                    fromStart - toEnd, out + toEnd, from + toEnd, to + toEnd);
  }
  std::memcpy(out + fromStart, from + fromStart,
              static_cast<size_t>(samples - fromStart));
}

// Packed band weights, 255 at D = 565 falling by 181/400 per column; from
// D = 2 down the weight is 0. Blended columns never have D above 565.
constexpr int32_t kPackedBandTop = 565;
constexpr int32_t kPackedBandBottom = 2;
constexpr int32_t kPackedBandColumns = kPackedBandTop - kPackedBandBottom + 1;

// The weight of every byte of the band's pixels, from D = 565 down to 2, so
// that a row's run of blended columns reads its weights one after another.
struct PackedBandTable {
  std::array<uint8_t, kPackedBandColumns * kBytesPerPixel> byteWeight;

  explicit PackedBandTable(int32_t step) {
    for (int32_t j = 0; j < kPackedBandColumns; ++j) {
      const int32_t d = kPackedBandTop - j;
      const int32_t m = std::max(0, step * d / 400);
      for (int32_t byte = 0; byte < kBytesPerPixel; ++byte) {
        byteWeight[j * kBytesPerPixel + byte] = static_cast<uint8_t>(m);
      }
    }
  }
};

// Runs of bytes are blended kPackedBlock at a time, a fixed count the
// compiler vectorises, and the last few one by one.
constexpr size_t kPackedBlock = 16;

// The summed >>8 blend of `to` over `from` across a run of bytes, each with
// its own weight.
void BlendPackedBytes(const uint8_t* __restrict weight, size_t count,
                      uint8_t* __restrict out, const uint8_t* __restrict from,
                      const uint8_t* __restrict to) {
  size_t i = 0;
  for (; i + kPackedBlock <= count; i += kPackedBlock) {
    for (size_t k = i; k < i + kPackedBlock; ++k) {
      out[k] = BlendSummedShift8(to[k], from[k], weight[k]);
    }
  }
  for (; i < count; ++i) out[i] = BlendSummedShift8(to[i], from[i], weight[i]);
}

// The same blend at weight 0: (from x 255) >> 8.
void BlendPackedBytesAtZero(size_t count, uint8_t* __restrict out,
                            const uint8_t* __restrict from) {
  size_t i = 0;
  for (; i + kPackedBlock <= count; i += kPackedBlock) {
    for (size_t k = i; k < i + kPackedBlock; ++k) {
      out[k] = static_cast<uint8_t>((from[k] * 255) >> 8);
    }
  }
  for (; i < count; ++i) out[i] = static_cast<uint8_t>((from[i] * 255) >> 8);
}

// Blends columns x0 .. x1 - 1 of a row whose column 0 has diagonal
// coordinate g (column x has D = g - x, at most 565).
void BlendPackedColumns(const PackedBandTable& table, int32_t g, int32_t x0,
                        int32_t x1, uint8_t* out, const uint8_t* from,
                        const uint8_t* to) {
  // A row wholly "to" leaves no columns, and no table position to point at.
  if (x0 >= x1) return;
  // Columns before `zeroFrom` have D >= 2 and take their weights from the
  // table; the rest have weight 0.
  const int32_t zeroFrom = std::max(x0, std::min(x1, g - kPackedBandBottom + 1));
  const size_t first = static_cast<size_t>(x0) * kBytesPerPixel;
  const size_t middle = static_cast<size_t>(zeroFrom) * kBytesPerPixel;
  const size_t last = static_cast<size_t>(x1) * kBytesPerPixel;
  const uint8_t* weight =
      table.byteWeight.data() +
      static_cast<size_t>(kPackedBandTop - (g - x0)) * kBytesPerPixel;
  BlendPackedBytes(weight, middle - first, out + first, from + first, to + first);
  BlendPackedBytesAtZero(last - middle, out + middle, from + middle);
}

// One packed picture row whose column 0 has diagonal coordinate g; every
// pixel of the row is written.
void DrawPackedRow(const PackedBandTable& table, int32_t bandEdge, int32_t width,
                   int32_t g, uint8_t* out, const uint8_t* from, const uint8_t* to) {
  const size_t rowBytes = PackedRowSize(width);
  if (g <= 0) {
    std::memcpy(out, from, rowBytes);
    return;
  }
  if (g < bandEdge) {
    // The band reaches into the row but no column is fully "to"; columns
    // from g - 1 on keep "from".
    const int32_t blended = std::min(g - 1, width);
    BlendPackedColumns(table, g, 0, blended, out, from, to);
    const size_t kept = static_cast<size_t>(blended) * kBytesPerPixel;
    std::memcpy(out + kept, from + kept, rowBytes - kept);
    return;
  }
  // Once "to" has begun, every column right of it is blended, down to
  // weight 0.
  const int32_t toPixels = std::min(g - bandEdge, width);
  std::memcpy(out, to, static_cast<size_t>(toPixels) * kBytesPerPixel);
  BlendPackedColumns(table, g, toPixels, width, out, from, to);
}

}  // namespace
}  // namespace erasefx

using namespace erasefx;

void TrLinearWipeYUV(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                     const TransParams* params) {
  PlanarFrames frames;
  if (!OpenPlanar(u"TrLinearWipeYUV", out, from, to, params, &frames)) return;
  const WipeSweep sweep = WipeSweep::From(frames.width, frames.height, *params);
  const PlanarBandTable table(sweep.s);

  for (int32_t y = 0; y < frames.height; ++y) {
    DrawPlanarRow(table, sweep.position - y, 1, frames.width, frames.outY.Row(y),
                  frames.fromY.Row(y), frames.toY.Row(y));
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
  if (!OpenPacked(u"TrLinearWipeRGB", out, from, to, params, &images)) return;
  const int32_t reportedStride = ImageGetStride(out);
  if (reportedStride < 0 || static_cast<size_t>(reportedStride) < images.rowSize) {
    return;
  }
  images.rowSize = static_cast<size_t>(reportedStride);
  // Every row's pixels are written once, "from" where the row keeps it;
  // bytes between rows belong to no pixel and are left alone.
  const WipeSweep sweep = WipeSweep::From(images.width, images.height, *params);
  const int32_t step = TruncFloatToInt32(sweep.s * 256.0f);  // 181
  const PackedBandTable table(step);
  for (int32_t y = 0; y < images.height; ++y) {
    const int32_t row = images.MemoryRow(y);
    DrawPackedRow(table, sweep.e, images.width, sweep.position - y,
                  images.OutRow(row), images.FromRow(row), images.ToRow(row));
  }
}
