// Flash. The base picture is "from" up to 30 % of the way, a cross-fade
// from 30 % to 70 % and "to" from there on; every sample the flash lights
// becomes trunc(F x (v + 10)), F rising from 1 at the ends to 3 at the
// midpoint. The planar renderer lights luma only and cross-fades with /255;
// the packed one lights all four bytes and cross-fades with >>8.
//
// Its plain reading, pixel by pixel: tests/reference/flash_reference.cpp.
#include "transitions/flash.h"

#include <cstring>

#include "frame/counts.h"
#include "frame/packed.h"
#include "frame/planar.h"
#include "frame/progress.h"
#include "frame/rows.h"
#include "kernels/byte_lookup.h"
#include "kernels/fade_rows.h"

namespace erasefx {
namespace {

constexpr double kCrossFadeStart = 0.3;
constexpr double kCrossFadeEnd = 0.7;
constexpr double kCrossFadeSpan = 0.4;
constexpr double kMidpoint = 0.5;
constexpr int32_t kLift = 10;  // part of the brightening, even at the ends

enum class FlashBase { kFrom, kCrossFade, kTo };

// Which base picture the fraction f shows, and the weight w of "from"
// while it cross-fades. A NaN fraction keeps "from".
struct FlashFade {
  FlashBase base = FlashBase::kFrom;
  int32_t fromWeight = 0;

  static FlashFade From(double f) {
    FlashFade fade;
    if (f >= kCrossFadeStart && f < kCrossFadeEnd) {
      fade.base = FlashBase::kCrossFade;
      // 254 at f = 0.3: in double 0.7 - 0.3 falls just short of 0.4.
      fade.fromWeight = TruncToInt32((kCrossFadeEnd - f) / kCrossFadeSpan * 255.0);
    } else if (f >= kCrossFadeEnd) {
      fade.base = FlashBase::kTo;
    }
    return fade;
  }
};

// The brightening factor F = 4g + 1, g the distance of f from the nearer
// end, all in double.
double BrighteningFactor(double f) {
  const double g = f < kMidpoint ? f : static_cast<double>(1) - f;
  return static_cast<double>(4) * g + static_cast<double>(1);
}

// The brightened value of every 8-bit sample, trunc(F x (v + 10)), v + 10
// formed in integers and converted to double for the product. Far outside
// the transition F turns negative; the result is held to 0 there as it is
// held to 255 above.
ByteTable BrighteningTable(double factor) {
  ByteTable lit{};
  for (int32_t v = 0; v < 256; ++v) {
    const double lifted = static_cast<double>(v + kLift);
    lit[static_cast<size_t>(v)] =
        static_cast<uint8_t>(ClampInt(TruncToInt32(factor * lifted), 0, 255));
  }
  return lit;
}

// Per-call values: the base picture, its cross-fade and the brightening.
struct FlashStep {
  FlashFade fade;
  FadeDiv255 planarFade;  // the planar /255 cross-fade, "from" as A
  ByteMap lit;

  explicit FlashStep(double f)
      : fade(FlashFade::From(f)),
        planarFade(fade.fromWeight),
        lit(BrighteningTable(BrighteningFactor(f)), BrighteningFactor(f)) {}

  static FlashStep From(const TransParams& params) {
    return FlashStep(SmoothPosition(params) / params.duration);
  }
};

// One planar row of base samples, /255 cross-fade with "from" as A; the
// luma rows pass through the brightening, the chroma rows do not.
void DrawPlanarRow(const FlashStep& step, bool lit, int32_t samples, uint8_t* out,
                   const uint8_t* from, const uint8_t* to) {
  const size_t count = static_cast<size_t>(samples);
  if (step.fade.base == FlashBase::kCrossFade) {
    if (lit) {
      step.planarFade.RowMapped(step.lit, out, from, to, count);
    } else {
      step.planarFade.Row(out, from, to, count);
    }
    return;
  }
  const uint8_t* base = step.fade.base == FlashBase::kTo ? to : from;
  if (lit) {
    step.lit.Map(out, base, count);
  } else {
    CopyRun(out, base, samples);
  }
}

}  // namespace
}  // namespace erasefx

using namespace erasefx;

void TrFlashYUV(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                const TransParams* params) {
  PlanarFrames frames;
  if (!OpenPlanar(u"TrFlashYUV", out, from, to, params, &frames)) return;
  const FlashStep step = FlashStep::From(*params);

  for (int32_t y = 0; y < frames.height; ++y) {
    DrawPlanarRow(step, true, frames.width, frames.outY.Row(y), frames.fromY.Row(y),
                  frames.toY.Row(y));
  }
  for (int32_t cy = 0; cy < frames.chromaHeight; ++cy) {
    DrawPlanarRow(step, false, frames.chromaWidth, frames.outU.Row(cy),
                  frames.fromU.Row(cy), frames.toU.Row(cy));
    DrawPlanarRow(step, false, frames.chromaWidth, frames.outV.Row(cy),
                  frames.fromV.Row(cy), frames.toV.Row(cy));
  }
}

void TrFlashRGB(ImageHandle out, ImageHandle from, ImageHandle to,
                const TransParams* params) {
  PackedImages images;
  if (!OpenPacked(u"TrFlashRGB", out, from, to, params, &images)) return;
  const FlashStep step = FlashStep::From(*params);
  const size_t bytes = images.ImageBytes();

  if (step.fade.base == FlashBase::kCrossFade) {
    // The first three bytes cross-fade, the fourth is taken from "from";
    // then all four are lit.
    FadeShift8ColourMapped(step.fade.fromWeight, step.lit, images.out, images.from,
                           images.to, bytes);
    return;
  }
  const uint8_t* base = step.fade.base == FlashBase::kTo ? images.to : images.from;
  step.lit.Map(images.out, base, bytes);
}
