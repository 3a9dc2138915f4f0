// Bar. The top bar's edge e travels T = 32 x (bars + 32-pixel columns), enough
// for the lowest bar to cross the right border; bar k's edge is e - 32k.
// Left of a bar's edge the row shows "to", from the edge on "from", both in
// place, so each row is two block copies.
//
// Its plain reading, pixel by pixel: tests/reference/bar_reference.cpp.
#include "transitions/bar.h"

#include <cstring>

#include "frame/counts.h"
#include "frame/packed.h"
#include "frame/planar.h"
#include "frame/progress.h"

namespace erasefx {
namespace {

constexpr int32_t kBarRows = 32;

int32_t Travel(int32_t width, int32_t height) {
  return ((height + kBarRows - 1) / kBarRows + (width + kBarRows - 1) / kBarRows) *
         kBarRows;
}

// The lead e is clamped to 0..T: at 0 every bar is "from", at T every bar is
// "to" already, so the picture is unchanged and e - 32k cannot overflow.
struct BarStaircase {
  int32_t lead;   // e, the top bar's edge
  int32_t width;  // W

  // e = T x progress / duration + 0.5: multiply first, then divide.
  static BarStaircase From(int32_t width, int32_t height, double progress,
                           double duration) {
    const int32_t travel = Travel(width, height);
    const int32_t lead =
        ClampInt(ToCount(static_cast<double>(travel) * progress / duration), 0,
                 travel);
    return BarStaircase{lead, width};
  }
  // Columns of "to" in picture row y: the edge of y's bar, within 0..W.
  int32_t ToColumns(int32_t pictureRow) const {
    const int32_t barTop = pictureRow / kBarRows * kBarRows;
    return ClampInt(lead - barTop, 0, width);
  }
};

void SplitRow(int32_t toSamples, int32_t samples, uint8_t* out, const uint8_t* from,
              const uint8_t* to) {
  std::memcpy(out, to, static_cast<size_t>(toSamples));
  std::memcpy(out + toSamples, from + toSamples,
              static_cast<size_t>(samples - toSamples));
}

}  // namespace
}  // namespace erasefx

using namespace erasefx;

void TrBarYUV(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
              const TransParams* params) {
  PlanarFrames frames;
  if (!OpenPlanar(u"TrBarYUV", out, from, to, params, &frames)) return;
  const BarStaircase stairs =
      BarStaircase::From(frames.width, frames.height, EasedPosition(*params),
                         params->duration);

  for (int32_t y = 0; y < frames.height; ++y) {
    SplitRow(stairs.ToColumns(y), frames.width, frames.outY.Row(y),
             frames.fromY.Row(y), frames.toY.Row(y));
  }
  // Chroma row cy follows picture row 2cy, and sample c its pixel 2c, which
  // lies left of the edge h for c < (h + 1) / 2.
  for (int32_t cy = 0; cy < frames.chromaHeight; ++cy) {
    const int32_t toSamples = (stairs.ToColumns(2 * cy) + 1) / 2;
    SplitRow(toSamples, frames.chromaWidth, frames.outU.Row(cy),
             frames.fromU.Row(cy), frames.toU.Row(cy));
    SplitRow(toSamples, frames.chromaWidth, frames.outV.Row(cy),
             frames.fromV.Row(cy), frames.toV.Row(cy));
  }
}

// Picture rows run top first, so the top bar lies in the last rows of memory.
void TrBarRGB(ImageHandle out, ImageHandle from, ImageHandle to,
              const TransParams* params) {
  PackedImages images;
  if (!OpenPacked(u"TrBarRGB", out, from, to, params, &images)) return;
  const BarStaircase stairs = BarStaircase::From(images.width, images.height,
                                                 params->position, params->duration);

  const int32_t rowBytes = static_cast<int32_t>(images.rowSize);
  for (int32_t y = 0; y < images.height; ++y) {
    const int32_t row = images.MemoryRow(y);
    SplitRow(stairs.ToColumns(y) * kBytesPerPixel, rowBytes, images.OutRow(row),
             images.FromRow(row), images.ToRow(row));
  }
}
