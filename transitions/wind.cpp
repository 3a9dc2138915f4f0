// Wind. Every strip of two rows (in memory order) draws one pseudo-random
// number and from it a length L around the base length B = W x eased
// fraction. Each row of the strip then shows the "to" row's first L pixels
// and, after them, the "from" row shifted right by L: two block copies.
// The planar renderer scales the draw so finely that its edge is straight
// for any real width; the packed one adds up to B / 2, so its edge is ragged.
//
// Its plain reading, pixel by pixel: tests/reference/wind_reference.cpp.
#include "transitions/wind.h"

#include <algorithm>
#include <cstring>

#include "frame/counts.h"
#include "frame/packed.h"
#include "frame/planar.h"
#include "frame/progress.h"
#include "frame/random.h"

namespace erasefx {
namespace {

constexpr double kPlanarDrawScale = 4294967295.0;
constexpr double kPackedDrawScale = 65535.0;

int32_t BaseLength(int32_t width, const TransParams& params) {
  return ToCount(static_cast<double>(width) * EasedPosition(params) /
                 params.duration);
}

// B + r made even toward zero. In 64 bits, since B saturates for positions
// far outside the transition.
int64_t EvenLength(int32_t base, double draw, double scale) {
  const int64_t random = ToCount(draw / scale * static_cast<double>(base));
  return (static_cast<int64_t>(base) + random) / 2 * 2;
}

// Within the transition 0 <= B <= W and L is capped by the luma stride.
// Outside it (B < 0 or B > W) the length is clamped to the picture, 0..W.
int32_t PlanarLength(int32_t base, int32_t draw, int32_t width, int32_t strideY) {
  const int64_t length = EvenLength(base, draw, kPlanarDrawScale);
  const int32_t longest = base > width ? width : strideY;
  return static_cast<int32_t>(std::clamp<int64_t>(length, 0, longest));
}

int32_t PackedLength(int32_t base, int32_t draw, int32_t width) {
  const int64_t length = EvenLength(base, draw, kPackedDrawScale);
  return static_cast<int32_t>(std::clamp<int64_t>(length, 0, width));
}

// Bytes [0, split) from "to", bytes [split, rowBytes) from "from" bytes
// [0, rowBytes - split): "from" shifted right, its end dropped.
void BlowRow(uint8_t* out, const uint8_t* from, const uint8_t* to, size_t rowBytes,
             size_t split) {
  std::memcpy(out, to, split);
  std::memcpy(out + split, from, rowBytes - split);
}

void BlowPlaneRow(const Plane<uint8_t>& out, const Plane<const uint8_t>& from,
                  const Plane<const uint8_t>& to, int32_t row, int32_t split) {
  BlowRow(out.Row(row), from.Row(row), to.Row(row), static_cast<size_t>(out.stride),
          static_cast<size_t>(split));
}

}  // namespace
}  // namespace erasefx

using namespace erasefx;

void TrWindYUV(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
               const TransParams* params) {
  PlanarFrames frames;
  if (!OpenPlanar(u"TrWindYUV", out, from, to, params, &frames)) return;
  const int32_t base = BaseLength(frames.width, *params);

  // Strip k is luma rows 2k and 2k + 1 and chroma row k.
  for (int32_t strip = 0; strip < frames.chromaHeight; ++strip) {
    const int32_t length =
        PlanarLength(base, RuntimeRand(), frames.width, frames.strideY);
    const int32_t lastRow = std::min(frames.height, 2 * strip + 2);
    for (int32_t row = 2 * strip; row < lastRow; ++row) {
      BlowPlaneRow(frames.outY, frames.fromY, frames.toY, row, length);
    }
    // A padded luma row can take a length whose half passes the chroma row;
    // the chroma split stops at the row's end.
    const int32_t chromaSplit = std::min(length / 2, frames.strideU);
    BlowPlaneRow(frames.outU, frames.fromU, frames.toU, strip, chromaSplit);
    BlowPlaneRow(frames.outV, frames.fromV, frames.toV, strip, chromaSplit);
  }
}

void TrWindRGB(ImageHandle out, ImageHandle from, ImageHandle to,
               const TransParams* params) {
  PackedImages images;
  if (!OpenPacked(u"TrWindRGB", out, from, to, params, &images)) return;
  const int32_t base = BaseLength(images.width, *params);

  // Strips pair memory rows, bottom of the picture first; so do the draws.
  for (int32_t first = 0; first < images.height; first += 2) {
    const int32_t length = PackedLength(base, RuntimeRand(), images.width);
    const size_t split = static_cast<size_t>(length) * kBytesPerPixel;
    const int32_t last = std::min(images.height, first + 2);
    for (int32_t row = first; row < last; ++row) {
      BlowRow(images.OutRow(row), images.FromRow(row), images.ToRow(row),
              images.rowSize, split);
    }
  }
}
