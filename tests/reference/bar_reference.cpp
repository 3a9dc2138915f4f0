// Bar, one sample or row at a time.
#include "tests/reference/references.h"

#include <algorithm>
#include <cstring>

#include "tests/reference/reference_support.h"

namespace erasefx::reference {
namespace {

int32_t Travel(int32_t width, int32_t height) {
  // Both sides are rounded up to whole blocks of 32, and their sum lets the edge clear the lowest
  // band too. For 100 x 75 that is (3 + 4) * 32 = 224; the last band trails by 64, and 160 still
  // passes column 100.
  return ((height + 31) / 32 + (width + 31) / 32) * 32;
}

// The edge of the bar that holds picture row y (64 bits: a lead far
// outside the transition saturates).
int64_t EdgeOfRow(int32_t lead, int32_t y) {
  // With a lead of 112, rows 0 to 31 have their edge at 112 and rows 32 to 63 at 80.
  return static_cast<int64_t>(lead) - (y / 32) * 32;
}

}  // namespace

void ReferenceBarPlanar(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                        const TransParams* params) {
  const PlanarCall call = OpenPlanarCall(out, from, to);
  const int32_t lead = Trunc(static_cast<double>(Travel(call.width, call.height)) *
                                 EasedPosition(*params) / params->duration +
                             0.5);
  for (int32_t y = 0; y < call.height; ++y) {
    const int64_t h = EdgeOfRow(lead, y);
    for (int32_t x = 0; x < call.width; ++x) {
      const PlanarView& src = x < h ? call.to : call.from;
      call.out.Y(x, y) = src.Y(x, y);
      // A 2 x 2 block takes its chroma from the side its top-left pixel is on.
      if (x % 2 == 0 && y % 2 == 0) {
        call.out.U(x, y) = src.U(x, y);
        call.out.V(x, y) = src.V(x, y);
      }
    }
  }
}

void ReferenceBarPacked(ImageHandle out, ImageHandle from, ImageHandle to,
                        const TransParams* params) {
  const PackedCall call = OpenPackedCall(out, from, to);
  // The packed form uses the raw position, where the planar one uses the eased one.
  const int32_t lead = Trunc(static_cast<double>(Travel(call.width, call.height)) *
                                 params->position / params->duration +
                             0.5);
  std::memcpy(call.out.bits, call.from.bits,
              call.out.rowSize * static_cast<size_t>(call.height));
  for (int32_t y = 0; y < call.height; ++y) {
    const int64_t h = EdgeOfRow(lead, y);
    // A negative edge would become a huge size_t count below; such rows keep the "from" copy.
    if (h < 0) continue;
    const int32_t row = call.MemoryRow(y);
    std::memcpy(call.out.Pixel(0, row), call.to.Pixel(0, row),
                4 * static_cast<size_t>(std::min<int64_t>(h, call.width)));
  }
}

}  // namespace erasefx::reference
