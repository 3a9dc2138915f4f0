// Erase. The edge column L lies just right of the 100-pixel band: columns
// left of L - 100 show "to", columns from L on show "from", and the band
// cross-fades between them, "to" fading out from left to right.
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

// One planar row: "to" up to the band, the band blended with per-column
// weights, "from" from L on. `step` is 1 for luma; for chroma it is 2, since
// chroma sample c takes the weight of the even column 2c.
void BlendPlanarRow(const EraseEdge& edge, int32_t samples, int32_t step,
                    uint8_t* out, const uint8_t* from, const uint8_t* to) {
  // First sample whose column is at or past the band start / the edge.
  auto firstAt = [&](int32_t column) {
    return ClampInt((column + step - 1) / step, 0, samples);
  };
  const int32_t toEnd = edge.bandStart > 0 ? firstAt(edge.bandStart) : 0;
  const int32_t fromStart = firstAt(edge.edge);
  std::memcpy(out, to, static_cast<size_t>(toEnd));
  for (int32_t i = toEnd; i < fromStart; ++i) {
    out[i] = BlendDiv255(to[i], from[i], PlanarWeight(edge, i * step));
  }
  std::memcpy(out + fromStart, from + fromStart,
              static_cast<size_t>(samples - fromStart));
}

// The packed band is measured from E = min(W, L), not from L.
void BlendPackedBand(int32_t bandStart, int32_t bandEnd, uint8_t* out,
                     const uint8_t* from, const uint8_t* to) {
  for (int32_t x = bandStart; x < bandEnd; ++x) {
    const int32_t w = (bandEnd - x) * 255 / kBandWidth;
    for (int32_t byte = x * kBytesPerPixel; byte < (x + 1) * kBytesPerPixel; ++byte) {
      out[byte] = BlendShift8(to[byte], from[byte], w);
    }
  }
}

}  // namespace
}  // namespace erasefx

using namespace erasefx;

void TrEraseYUV(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                const TransParams* params) {
  PlanarFrames frames;
  if (!OpenPlanar(out, from, to, &frames)) return;
  const EraseEdge edge = EraseEdge::From(
      frames.width,
      static_cast<double>(frames.width + kBandWidth) * EasedPosition(*params) /
          params->duration);

  for (int32_t y = 0; y < frames.height; ++y) {
    BlendPlanarRow(edge, frames.width, 1, frames.outY.Row(y),
                   frames.fromY.Row(y), frames.toY.Row(y));
  }
  for (int32_t cy = 0; cy < frames.chromaHeight; ++cy) {
    BlendPlanarRow(edge, frames.chromaWidth, 2, frames.outU.Row(cy),
                   frames.fromU.Row(cy), frames.toU.Row(cy));
    BlendPlanarRow(edge, frames.chromaWidth, 2, frames.outV.Row(cy),
                   frames.fromV.Row(cy), frames.toV.Row(cy));
  }
}

void TrEraseRGB(ImageHandle out, ImageHandle from, ImageHandle to,
                const TransParams* params) {
  PackedImages images;
  if (!OpenPacked(out, from, to, &images)) return;
  const EraseEdge edge = EraseEdge::From(
      images.width, static_cast<double>(images.width + kBandWidth) *
                        params->position / params->duration);

  std::memcpy(images.out, images.from, images.ImageBytes());
  if (edge.bandStart <= 0) return;  // no band while its left end is off-picture

  const int32_t bandEnd = std::min(images.width, edge.edge);
  // Past the end the "to" prefix would run beyond the row: it stops at W.
  const int32_t toPixels = std::min(images.width, edge.bandStart);
  for (int32_t row = 0; row < images.height; ++row) {
    uint8_t* outRow = images.OutRow(row);
    if (edge.bandStart < bandEnd) {
      BlendPackedBand(edge.bandStart, bandEnd, outRow, images.FromRow(row),
                      images.ToRow(row));
    }
    std::memcpy(outRow, images.ToRow(row),
                static_cast<size_t>(toPixels) * kBytesPerPixel);
  }
}
