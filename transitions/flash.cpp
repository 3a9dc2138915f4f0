// Flash. The base picture is "from" up to 30 % of the way, a cross-fade
// from 30 % to 70 % and "to" from there on; every sample the flash lights
// becomes trunc(F x (v + 10)), F rising from 1 at the ends to 3 at the
// midpoint. The planar renderer lights luma only and cross-fades with /255;
// the packed one lights all four bytes and cross-fades with >>8.
#include "transitions/flash.h"

#include <array>
#include <cstring>

#include "frame/blend.h"
#include "frame/counts.h"
#include "frame/packed.h"
#include "frame/planar.h"
#include "frame/progress.h"

namespace erasefx {
namespace {

constexpr double kCrossFadeStart = 0.3;
constexpr double kCrossFadeEnd = 0.7;
constexpr int32_t kLift = 10;  // part of the brightening, even at the ends

enum class FlashBase { kFrom, kCrossFade, kTo };

// Per-call values: which base picture, the cross-fade weight of "from" and
// the brightened value of every 8-bit sample.
struct FlashStep {
  FlashBase base = FlashBase::kFrom;
  int32_t fromWeight = 0;  // w, used only while cross-fading
  std::array<uint8_t, 256> lit{};

  static FlashStep From(const TransParams& params) {
    const double f = SmoothPosition(params) / params.duration;
    FlashStep step;
    if (f >= kCrossFadeStart && f < kCrossFadeEnd) {
      step.base = FlashBase::kCrossFade;
      // 254 at f = 0.3: in double 0.7 - 0.3 falls just short of 0.4.
      step.fromWeight = TruncToInt32((kCrossFadeEnd - f) / 0.4 * 255.0);
    } else if (f >= kCrossFadeEnd) {
      step.base = FlashBase::kTo;
    }  // below 0.3, and a NaN fraction, keep "from"
    const double g = f < 0.5 ? f : 1 - f;
    const double factor = 4 * g + 1;
    for (int32_t v = 0; v < 256; ++v) {
      // Far outside the transition the factor turns negative; the result
      // is held to 0 there as it is held to 255 above.
      step.lit[v] = static_cast<uint8_t>(
          ClampInt(TruncToInt32(factor * (v + kLift)), 0, 255));
    }
    return step;
  }
};

// One planar row of base samples, /255 cross-fade with "from" as A; the
// luma rows pass through the brightening, the chroma rows do not.
void DrawPlanarRow(const FlashStep& step, const uint8_t* lit, int32_t samples,
                   uint8_t* out, const uint8_t* from, const uint8_t* to) {
  const uint8_t* base = step.base == FlashBase::kTo ? to : from;
  if (step.base == FlashBase::kCrossFade) {
    for (int32_t i = 0; i < samples; ++i) {
      const uint8_t mixed = BlendDiv255(from[i], to[i], step.fromWeight);
      out[i] = lit ? lit[mixed] : mixed;
    }
  } else if (lit) {
    for (int32_t i = 0; i < samples; ++i) out[i] = lit[base[i]];
  } else {
    std::memcpy(out, base, static_cast<size_t>(samples));
  }
}

}  // namespace
}  // namespace erasefx

using namespace erasefx;

void TrFlashYUV(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                const TransParams* params) {
  PlanarFrames frames;
  if (!OpenPlanar(out, from, to, &frames)) return;
  const FlashStep step = FlashStep::From(*params);

  for (int32_t y = 0; y < frames.height; ++y) {
    DrawPlanarRow(step, step.lit.data(), frames.width, frames.outY.Row(y),
                  frames.fromY.Row(y), frames.toY.Row(y));
  }
  for (int32_t cy = 0; cy < frames.chromaHeight; ++cy) {
    DrawPlanarRow(step, nullptr, frames.chromaWidth, frames.outU.Row(cy),
                  frames.fromU.Row(cy), frames.toU.Row(cy));
    DrawPlanarRow(step, nullptr, frames.chromaWidth, frames.outV.Row(cy),
                  frames.fromV.Row(cy), frames.toV.Row(cy));
  }
}

void TrFlashRGB(ImageHandle out, ImageHandle from, ImageHandle to,
                const TransParams* params) {
  PackedImages images;
  if (!OpenPacked(out, from, to, &images)) return;
  const FlashStep step = FlashStep::From(*params);
  const uint8_t* lit = step.lit.data();
  const size_t bytes = images.ImageBytes();

  if (step.base != FlashBase::kCrossFade) {
    const uint8_t* base = step.base == FlashBase::kTo ? images.to : images.from;
    for (size_t i = 0; i < bytes; ++i) images.out[i] = lit[base[i]];
    return;
  }
  // The first three bytes cross-fade; the fourth is taken from "from".
  // Then all four are lit.
  const int32_t w = step.fromWeight;
  for (size_t i = 0; i < bytes; i += kBytesPerPixel) {
    for (size_t byte = i; byte < i + 3; ++byte) {
      images.out[byte] = lit[BlendShift8(images.from[byte], images.to[byte], w)];
    }
    images.out[i + 3] = lit[images.from[i + 3]];
  }
}
