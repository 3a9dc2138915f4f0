// Erase. The edge column L lies just right of the 100-pixel band: columns
// left of L - 100 show "to", columns from L on show "from", and the band
// cross-fades between them, "to" fading out from left to right.
//
// Its plain reading, pixel by pixel: tests/reference/erase_reference.cpp.
#include "transitions/erase.h"

#include <algorithm>
#include <cstring>

#include "frame/blend.h"
#include "frame/counts.h"
#include "frame/packed.h"
#include "frame/planar.h"
#include "frame/progress.h"

namespace erasefx {
namespace {

constexpr int32_t kBandWidth = 100;

// The sweep travels width + 100 pixels. L is clamped to [0, width + 100]:
// beyond either end every weight is already 0 or 255, so the picture is the
// same and the column arithmetic stays in range.
struct EraseEdge {
  int32_t edge;       // L
  int32_t bandStart;  // L - 100

  static EraseEdge From(int32_t width, double travelled) {
    const int32_t edge = ClampInt(ToCount(travelled), 0, width + kBandWidth);
    return EraseEdge{edge, edge - kBandWidth};
  }
};

// Weight of "to" at column x: 255 left of the band, (L - x) * 255 / 100
// inside it, clamped to 0..255.
int32_t PlanarWeight(const EraseEdge& edge, int32_t x) {
  if (x < edge.bandStart) return 255;
  return ClampInt((edge.edge - x) * 255 / kBandWidth, 0, 255);
}

// Where a planar row of `samples` changes source, and the weights of the
// blended run between: samples before `bandFirst` are "to", from
// `bandFirst + bandCount` on "from". `step` is 1 for luma; for chroma it is
// 2, since chroma sample c takes the weight of the even column 2c.
struct PlanarBand {
  int32_t bandFirst = 0;
  int32_t bandCount = 0;
  uint8_t weights[kBandWidth] = {};

  PlanarBand(const EraseEdge& edge, int32_t samples, int32_t step) {
    auto firstAt = [&](int32_t column) {
      return ClampInt((column + step - 1) / step, 0, samples);
    };
    bandFirst = edge.bandStart > 0 ? firstAt(edge.bandStart) : 0;
    bandCount = firstAt(edge.edge) - bandFirst;
    for (int32_t i = 0; i < bandCount; ++i) {
      weights[i] = static_cast<uint8_t>(PlanarWeight(edge, (bandFirst + i) * step));
    }
  }
};

// One planar row: "to" up to the band, the band blended, "from" after it.
void BlendPlanarRow(const PlanarBand& band, int32_t samples, uint8_t* out,
                    const uint8_t* from, const uint8_t* to) {
  const int32_t fromStart = band.bandFirst + band.bandCount;
  std::memcpy(out, to, static_cast<size_t>(band.bandFirst));
  BlendRowDiv255(out + band.bandFirst, to + band.bandFirst, from + band.bandFirst,
                 band.weights, band.bandCount);
  std::memcpy(out + fromStart, from + fromStart,
              static_cast<size_t>(samples - fromStart));
}

// The packed band's weights, per call: measured from E = min(W, L), not
// from L, so while the band leaves the picture its left end is below 255.
struct PackedBand {
  int32_t first = 0;
  int32_t count = 0;
  uint8_t weights[kBandWidth] = {};

  PackedBand(int32_t bandStart, int32_t bandEnd) : first(bandStart) {
    count = std::max(0, bandEnd - bandStart);
    for (int32_t i = 0; i < count; ++i) {
      weights[i] =
          static_cast<uint8_t>((bandEnd - (bandStart + i)) * 255 / kBandWidth);
    }
  }
};

// Each of a band pixel's four bytes is the term-wise >>8 blend of "to" and
// "from" with the pixel's weight.
void BlendPackedBand(const PackedBand& band, uint8_t* __restrict out,
                     const uint8_t* __restrict from, const uint8_t* __restrict to) {
  const int32_t begin = band.first * kBytesPerPixel;
  for (int32_t i = 0; i < band.count * kBytesPerPixel; ++i) {
    const int32_t w = band.weights[i / kBytesPerPixel];
    out[begin + i] = BlendShift8(to[begin + i], from[begin + i], w);
  }
}

}  // namespace
}  // namespace erasefx

using namespace erasefx;

void TrEraseYUV(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                const TransParams* params) {
  PlanarFrames frames;
  if (!OpenPlanar(u"TrEraseYUV", out, from, to, params, &frames)) return;
  const EraseEdge edge =
      EraseEdge::From(frames.width, static_cast<double>(frames.width + kBandWidth) *
                                        EasedPosition(*params) / params->duration);

  const PlanarBand luma(edge, frames.width, 1);
  const PlanarBand chroma(edge, frames.chromaWidth, 2);
  for (int32_t y = 0; y < frames.height; ++y) {
    BlendPlanarRow(luma, frames.width, frames.outY.Row(y), frames.fromY.Row(y),
                   frames.toY.Row(y));
  }
  for (int32_t cy = 0; cy < frames.chromaHeight; ++cy) {
    BlendPlanarRow(chroma, frames.chromaWidth, frames.outU.Row(cy),
                   frames.fromU.Row(cy), frames.toU.Row(cy));
    BlendPlanarRow(chroma, frames.chromaWidth, frames.outV.Row(cy),
                   frames.fromV.Row(cy), frames.toV.Row(cy));
  }
}

void TrEraseRGB(ImageHandle out, ImageHandle from, ImageHandle to,
                const TransParams* params) {
  PackedImages images;
  if (!OpenPacked(u"TrEraseRGB", out, from, to, params, &images)) return;
  const EraseEdge edge =
      EraseEdge::From(images.width, static_cast<double>(images.width + kBandWidth) *
                                        params->position / params->duration);

  if (edge.bandStart <= 0) {
    // No band while its left end is at or left of the border.
    std::memcpy(images.out, images.from, images.ImageBytes());
    return;
  }
  // Past the end the "to" prefix would run beyond the row: it stops at W.
  const int32_t toPixels = std::min(images.width, edge.bandStart);
  const PackedBand band(edge.bandStart, std::min(images.width, edge.edge));
  const size_t fromStart =
      static_cast<size_t>(band.first + band.count) * kBytesPerPixel;
  // Each row is written once: the "to" prefix, the band, the rest of "from".
  for (int32_t row = 0; row < images.height; ++row) {
    uint8_t* outRow = images.OutRow(row);
    std::memcpy(outRow, images.ToRow(row),
                static_cast<size_t>(toPixels) * kBytesPerPixel);
    BlendPackedBand(band, outRow, images.FromRow(row), images.ToRow(row));
    if (fromStart < images.rowSize) {
      std::memcpy(outRow + fromStart, images.FromRow(row) + fromStart,
                  images.rowSize - fromStart);
    }
  }
}
