// Push, one sample or pixel at a time.
#include "tests/reference/references.h"

#include <cstring>

#include "tests/reference/reference_support.h"

namespace erasefx::reference {
void ReferencePushPlanar(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                         const TransParams* params) {
  const PlanarCall call = OpenPlanarCall(out, from, to);
  const int32_t w = call.width;
  // S, held to 0..W outside the transition.
  const int32_t s = Clamp(Trunc(static_cast<double>(w) * EasedPosition(*params) /
                                    params->duration +
                                0.5),
                          0, w);
  for (int32_t y = 0; y < call.height; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const bool pushedIn = x < s;
      const PlanarView& src = pushedIn ? call.to : call.from;
      const int32_t column = pushedIn ? w - s + x : x - s;
      call.out.Y(x, y) = src.Y(column, y);
      if (x % 2 == 0 && y % 2 == 0) {
        // (x - S + W) / 2 or (x - S) / 2: half the source column.
        call.out.U(x, y) = src.U(column, y);
        call.out.V(x, y) = src.V(column, y);
      }
    }
  }
}

// Inputs of different pixel counts leave the output as it was.
void ReferencePushPacked(ImageHandle out, ImageHandle from, ImageHandle to,
                         const TransParams* params) {
  const int32_t fromPixels = ImageGetWidth(from) * ImageGetHeight(from);
  const int32_t toPixels = ImageGetWidth(to) * ImageGetHeight(to);
  if (fromPixels != toPixels) return;
  const PackedCall call = OpenPackedCall(out, from, to);
  const int32_t w = call.width;
  const int32_t s =
      Clamp(Trunc(static_cast<double>(w) * params->position / params->duration +
                  0.5),
            0, w);
  for (int32_t row = 0; row < call.height; ++row) {
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* source =
          x < s ? call.to.Pixel(w - s + x, row) : call.from.Pixel(x - s, row);
      std::memcpy(call.out.Pixel(x, row), source, 4);
    }
  }
}

}  // namespace erasefx::reference
