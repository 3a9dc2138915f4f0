// Flash, one sample at a time.
#include "tests/reference/references.h"

#include "tests/reference/reference_support.h"

namespace erasefx::reference {
namespace {

enum class Base { kFrom, kCrossFade, kTo };

// Shared by all samples of a call. The weight w counts only when base is kCrossFade.
struct FlashCall {
  Base base;
  int32_t w;  // the weight of "from" in the cross-fade
  double factor;
};

FlashCall Values(const TransParams& params) {
  const double f = SmoothPosition(params) / params.duration;
  FlashCall c{Base::kFrom, 0, 0.0};
  // The cross-fade covers the middle 40%: at f = 0.6 the weight of "from" is 0.1 / 0.4 * 255 =
  // 63.75, cut to 63. Outside it one picture is used alone.
  if (f >= 0.3 && f < 0.7) {
    c.base = Base::kCrossFade;
    c.w = Trunc((0.7 - f) / 0.4 * 255.0);
  } else if (f >= 0.7) {
    c.base = Base::kTo;
  }
  // Rises to 0.5 at the midpoint and falls again, so the factor goes from 1 to 3 and back.
  const double g = f < 0.5 ? f : 1 - f;
  c.factor = 4 * g + 1;
  return c;
}

// trunc(F x (v + 10)), held to 0..255 (a negative factor far outside the
// transition gives 0).
uint8_t Brightened(const FlashCall& c, int32_t v) {
  // The added 10 counts even at factor 1, where 100 becomes 110. At factor 3 it would be 330 and
  // is held to 255.
  return static_cast<uint8_t>(Clamp(Trunc(c.factor * (v + 10)), 0, 255));
}

uint8_t PlanarBase(const FlashCall& c, uint8_t from, uint8_t to) {
  if (c.base == Base::kFrom) return from;
  if (c.base == Base::kTo) return to;
  return static_cast<uint8_t>(BlendDiv255(from, to, c.w));
}

}  // namespace

void ReferenceFlashPlanar(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                          const TransParams* params) {
  const PlanarCall call = OpenPlanarCall(out, from, to);
  const FlashCall c = Values(*params);
  for (int32_t y = 0; y < call.height; ++y) {
    for (int32_t x = 0; x < call.width; ++x) {
      // Only luma is brightened; the chroma below takes the plain base, so the flash doesn't scale
      // the colour differences.
      call.out.Y(x, y) =
          Brightened(c, PlanarBase(c, call.from.Y(x, y), call.to.Y(x, y)));
      if (x % 2 == 0 && y % 2 == 0) {
        call.out.U(x, y) = PlanarBase(c, call.from.U(x, y), call.to.U(x, y));
        call.out.V(x, y) = PlanarBase(c, call.from.V(x, y), call.to.V(x, y));
      }
    }
  }
}

void ReferenceFlashPacked(ImageHandle out, ImageHandle from, ImageHandle to,
                          const TransParams* params) {
  const PackedCall call = OpenPackedCall(out, from, to);
  const FlashCall c = Values(*params);
  for (int32_t row = 0; row < call.height; ++row) {
    for (int32_t x = 0; x < call.width; ++x) {
      uint8_t* target = call.out.Pixel(x, row);
      const uint8_t* fromPixel = call.from.Pixel(x, row);
      const uint8_t* toPixel = call.to.Pixel(x, row);
      for (int32_t k = 0; k < 4; ++k) {
        // The fourth byte doesn't take part in the cross-fade: it stays that of "from" until the
        // base turns to "to".
        int32_t base = fromPixel[k];
        if (c.base == Base::kTo) base = toPixel[k];
        if (c.base == Base::kCrossFade && k < 3)
          base = BlendShift8(fromPixel[k], toPixel[k], c.w);
        // Brightening covers all four bytes, the fourth included.
        target[k] = Brightened(c, base);
      }
    }
  }
}

}  // namespace erasefx::reference
