// Erase, one sample at a time.
#include "tests/reference/references.h"

#include <algorithm>
#include <cstring>

#include "tests/reference/reference_support.h"

namespace erasefx::reference {
namespace {

// The weight of "to" at column x, with L unclamped (64 bits keep the
// products of a far edge exact).
int32_t PlanarWeight(int64_t edge, int32_t x) {
  // With the edge at 300, column 200 weighs 255, column 250 weighs 127, and columns from 300 on
  // weigh 0 through the clamp below.
  if (x < edge - 100) return 255;
  const int64_t q = (edge - x) * 255 / 100;
  return static_cast<int32_t>(std::min<int64_t>(255, std::max<int64_t>(0, q)));
}

}  // namespace

void ReferenceErasePlanar(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                          const TransParams* params) {
  const PlanarCall call = OpenPlanarCall(out, from, to);
  // The extra 100 columns let the whole band leave on the right: at the full width + 100, even the
  // last column lies more than 100 behind the edge.
  const int64_t edge = Trunc(static_cast<double>(call.width + 100) *
                                 EasedPosition(*params) / params->duration +
                             0.5);
  for (int32_t y = 0; y < call.height; ++y) {
    for (int32_t x = 0; x < call.width; ++x) {
      const int32_t w = PlanarWeight(edge, x);
      call.out.Y(x, y) =
          static_cast<uint8_t>(BlendDiv255(call.to.Y(x, y), call.from.Y(x, y), w));
      // A chroma sample uses the weight of the even column and row it is read at, with no
      // averaging over its block.
      if (y % 2 == 0 && x % 2 == 0) {
        call.out.U(x, y) =
            static_cast<uint8_t>(BlendDiv255(call.to.U(x, y), call.from.U(x, y), w));
        call.out.V(x, y) =
            static_cast<uint8_t>(BlendDiv255(call.to.V(x, y), call.from.V(x, y), w));
      }
    }
  }
}

void ReferenceErasePacked(ImageHandle out, ImageHandle from, ImageHandle to,
                          const TransParams* params) {
  const PackedCall call = OpenPackedCall(out, from, to);
  // The position is not eased here, unlike in the planar version.
  const int64_t edge = Trunc(static_cast<double>(call.width + 100) *
                                 params->position / params->duration +
                             0.5);
  // Columns from the edge onwards are not touched again, so they keep this copy.
  std::memcpy(call.out.bits, call.from.bits,
              call.out.rowSize * static_cast<size_t>(call.height));
  const int64_t bandStart = edge - 100;
  // Until the whole band is inside the image the output stays plain "from". The planar version
  // already blends at these edges: at edge 50 its column 0 weighs 127.
  if (bandStart <= 0) return;
  const int64_t bandEnd = std::min<int64_t>(call.width, edge);
  for (int32_t row = 0; row < call.height; ++row) {
    // Once bandStart reaches the width this loop does nothing, and the prefix copy below fills the
    // row.
    for (int64_t x = bandStart; x < bandEnd; ++x) {
      // Measured from the clipped end, not from the edge: with width 400 and edge 450, column 350
      // weighs 50 * 255 / 100 = 127, where the planar rule gives 255.
      const int32_t w = static_cast<int32_t>((bandEnd - x) * 255 / 100);
      uint8_t* target = call.out.Pixel(static_cast<int32_t>(x), row);
      const uint8_t* toPixel = call.to.Pixel(static_cast<int32_t>(x), row);
      const uint8_t* fromPixel = call.from.Pixel(static_cast<int32_t>(x), row);
      for (int32_t k = 0; k < 4; ++k) {
        target[k] = static_cast<uint8_t>(BlendShift8(toPixel[k], fromPixel[k], w));
      }
    }
    // Past the end the "to" prefix stops at the row's last pixel.
    const int64_t toPixels = std::min<int64_t>(bandStart, call.width);
    std::memcpy(call.out.Pixel(0, row), call.to.Pixel(0, row),
                4 * static_cast<size_t>(toPixels));
  }
}

}  // namespace erasefx::reference
