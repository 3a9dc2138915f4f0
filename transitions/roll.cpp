// Roll. Left of the boundary column X the "to" picture shows, right of it the
// "from" picture. The roll covers up to M columns from X on and is shaded like
// a cylinder: darkest at its two sides, brightest in its middle. The planar
// roll shows the underside of the sheet ("from" mirrored about X) and shades
// luma only; the packed roll shades the "from" pixels in place, colour bytes
// only.
//
// Its plain reading, pixel by pixel: tests/reference/roll_reference.cpp.
#include "transitions/roll.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "frame/counts.h"
#include "frame/packed.h"
#include "frame/planar.h"
#include "frame/progress.h"
#include "frame/roll_widths.h"
#include "frame/rows.h"

namespace erasefx {
namespace {

constexpr int32_t kByteValues = 256;

// Shading offset of roll column j in a roll m columns wide: -100 at j = 0,
// +100 at j = m/2, a triangle in between (integer arithmetic, truncating).
int32_t ShadeDelta(int32_t j, int32_t m) {
  const int32_t tri = 1024 * j <= 512 * m ? 1024 * j : 1024 * (m - j);
  const int32_t q = 256 * m;
  return (tri - q) * 100 / q;
}

uint8_t Shade(int32_t value, int32_t delta) {
  return static_cast<uint8_t>(ClampInt(value + delta, 0, kShadeCeiling));
}

struct RollLayout {
  int32_t boundary = 0;                        // X, 0 to W
  int32_t rollWidth = 0;                       // M = min(R, X)
  int32_t drawnWidth = 0;                      // roll columns left of the right edge
  bool fromShows = false;                      // X < W: part of "from" is uncovered
  std::array<int32_t, kMaxRollWidth> delta{};  // per drawn roll column

  static RollLayout From(int32_t width, const TransParams& params) {
    RollLayout layout;
    // Past either end the picture stays "from" or "to"; the clamp also keeps
    // every column inside the row.
    layout.boundary = ClampInt(ToCount(static_cast<double>(width) *
                                       EasedPosition(params) / params.duration),
                               0, width);
    layout.fromShows = layout.boundary < width;
    layout.rollWidth = std::min(RollWidthsFor(width).roll, layout.boundary);
    layout.drawnWidth =
        std::min(layout.boundary + layout.rollWidth, width) - layout.boundary;
    for (int32_t j = 0; j < layout.drawnWidth; ++j) {
      layout.delta[j] = ShadeDelta(j, layout.rollWidth);
    }
    return layout;
  }
};

// One luma row: "to" left of X, "from" from X on, then the roll, whose
// column X + j shows the shaded "from" sample at X - j.
void DrawLumaRow(const RollLayout& roll, int32_t width, uint8_t* out,
                 const uint8_t* from, const uint8_t* to) {
  const int32_t x0 = roll.boundary;
  CopyRun(out, to, x0);
  CopyRun(out + x0, from + x0, width - x0);
  for (int32_t j = 0; j < roll.drawnWidth; ++j) {
    out[x0 + j] = Shade(from[x0 - j], roll.delta[j]);
  }
}

// The roll's chroma: sample i takes the unshaded "from" sample X - i, the
// source that both columns of its pair name. For W even and X = W - 1 that
// source would be one past the row's last used sample; it stays at the last.
void DrawRollChroma(const RollLayout& roll, int32_t chromaWidth, uint8_t* out,
                    const uint8_t* from) {
  const int32_t x0 = roll.boundary;
  const int32_t first = x0 / 2;
  const int32_t last = (x0 + roll.drawnWidth - 1) / 2;
  for (int32_t i = first; i <= last; ++i) {
    out[i] = from[std::min(x0 - i, chromaWidth - 1)];
  }
}

// One chroma row of U or V. The "to" part and the roll address the V plane
// with strideU, the "from" part with strideV: `fromPartOut` and
// `fromPartSource` are the row as that addressing finds it.
void DrawChromaRow(const RollLayout& roll, int32_t chromaWidth, uint8_t* out,
                   const uint8_t* from, const uint8_t* to, uint8_t* fromPartOut,
                   const uint8_t* fromPartSource) {
  const int32_t x0 = roll.boundary;
  CopyRun(out, to, (x0 + 1) / 2);
  // After the "to" part, so for an odd X the shared sample X/2 is "from".
  // At X = W no "from" is left, not even the half-covered last sample.
  if (roll.fromShows) {
    CopyRun(fromPartOut + x0 / 2, fromPartSource + x0 / 2, chromaWidth - x0 / 2);
  }
  if (roll.drawnWidth > 0) DrawRollChroma(roll, chromaWidth, out, from);
}

// The packed renderer's per-call table: the shaded value of every byte
// value in every drawn roll column, 256 entries per column.
std::vector<uint8_t> ShadingTable(const RollLayout& roll) {
  std::vector<uint8_t> shaded(static_cast<size_t>(roll.drawnWidth) * kByteValues);
  for (int32_t j = 0; j < roll.drawnWidth; ++j) {
    for (int32_t v = 0; v < kByteValues; ++v) {
      shaded[static_cast<size_t>(j) * kByteValues + static_cast<size_t>(v)] =
          Shade(v, roll.delta[static_cast<size_t>(j)]);
    }
  }
  return shaded;
}

}  // namespace
}  // namespace erasefx

using namespace erasefx;

void TrRollYUV(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
               const TransParams* params) {
  PlanarFrames frames;
  if (!OpenPlanar(u"TrRollYUV", out, from, to, params, &frames)) return;
  const RollLayout roll = RollLayout::From(frames.width, *params);
  // The uncovered "from" part steps the V plane by strideV; a stride shorter
  // than a chroma row describes no frame.
  const int32_t strideV = out->strideV;
  if (roll.fromShows && strideV < frames.chromaWidth) return;
  const Plane<uint8_t> outVByStrideV{out->planeV, strideV};
  const Plane<const uint8_t> fromVByStrideV{from->planeV, strideV};

  for (int32_t y = 0; y < frames.height; ++y) {
    DrawLumaRow(roll, frames.width, frames.outY.Row(y), frames.fromY.Row(y),
                frames.toY.Row(y));
    if (y % 2 != 0) continue;
    const int32_t cy = y / 2;
    DrawChromaRow(roll, frames.chromaWidth, frames.outU.Row(cy),
                  frames.fromU.Row(cy), frames.toU.Row(cy), frames.outU.Row(cy),
                  frames.fromU.Row(cy));
    DrawChromaRow(roll, frames.chromaWidth, frames.outV.Row(cy),
                  frames.fromV.Row(cy), frames.toV.Row(cy), outVByStrideV.Row(cy),
                  fromVByStrideV.Row(cy));
  }
}

void TrRollRGB(ImageHandle out, ImageHandle from, ImageHandle to,
               const TransParams* params) {
  PackedImages images;
  if (!OpenPacked(u"TrRollRGB", out, from, to, params, &images)) return;
  const RollLayout roll = RollLayout::From(images.width, *params);

  const std::vector<uint8_t> shaded = ShadingTable(roll);

  const size_t toBytes = static_cast<size_t>(roll.boundary) * kBytesPerPixel;
  for (int32_t row = 0; row < images.height; ++row) {
    uint8_t* outRow = images.OutRow(row);
    std::memcpy(outRow, images.ToRow(row), toBytes);
    std::memcpy(outRow + toBytes, images.FromRow(row) + toBytes,
                images.rowSize - toBytes);
    uint8_t* pixel = outRow + toBytes;
    for (int32_t j = 0; j < roll.drawnWidth; ++j, pixel += kBytesPerPixel) {
      // The fourth byte keeps the "from" value.
      MapColourBytes(pixel, pixel,
                     shaded.data() + static_cast<size_t>(j) * kByteValues);
    }
  }
}
