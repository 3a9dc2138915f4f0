// Erase_slide, one sample or row at a time.
#include "tests/reference/references.h"

#include <cstring>

#include "tests/reference/reference_support.h"

namespace erasefx::reference {
namespace {

// S, held to 0..W outside the transition.
int32_t Edge(int32_t width, const TransParams& params) {
  // Half-way across a width of 400 this is 200. The callers use it as a column offset and as a
  // copy length, so it must not leave 0..width.
  return Clamp(Trunc(static_cast<double>(width) * EasedPosition(params) /
                         params.duration +
                     0.5),
               0, width);
}

}  // namespace

void ReferenceEraseSlidePlanar(YuvFrame* out, const YuvFrame* from,
                               const YuvFrame* to, const TransParams* params) {
  const PlanarCall call = OpenPlanarCall(out, from, to);
  const int32_t w = call.width;
  const int32_t s = Edge(w, *params);
  for (int32_t y = 0; y < call.height; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const bool slid = x < s;
      // "to" slides in from the left over a still "from": with w = 400 and s = 100, columns 0..99
      // show source columns 300..399. As x < s <= w, the source column stays inside the row.
      call.out.Y(x, y) = slid ? call.to.Y(w - s + x, y) : call.from.Y(x, y);
      if (x % 2 == 0 && y % 2 == 0) {
        call.out.U(x, y) = slid ? call.to.U(w - s + x, y) : call.from.U(x, y);
        call.out.V(x, y) = slid ? call.to.V(w - s + x, y) : call.from.V(x, y);
      }
    }
  }
}

void ReferenceEraseSlidePacked(ImageHandle out, ImageHandle from, ImageHandle to,
                               const TransParams* params) {
  const PackedCall call = OpenPackedCall(out, from, to);
  // The same eased edge as the planar version, but "to" doesn't move here: its first s columns are
  // uncovered in place.
  const int32_t s = Edge(call.width, *params);
  std::memcpy(call.out.bits, call.from.bits,
              call.out.rowSize * static_cast<size_t>(call.height));
  // Nothing is uncovered yet, and the copy of "from" above is the result.
  if (s == 0) return;
  for (int32_t row = 0; row < call.height; ++row) {
    std::memcpy(call.out.Pixel(0, row), call.to.Pixel(0, row),
                4 * static_cast<size_t>(s));
  }
}

}  // namespace erasefx::reference
