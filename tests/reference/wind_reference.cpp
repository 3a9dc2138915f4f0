// Wind, one strip at a time, with the draws from a generator the caller
// hands in, in the state the renderer's thread starts from.
#include "tests/reference/references.h"

#include <algorithm>
#include <cstring>

namespace erasefx::reference {
namespace {

int32_t BaseLength(int32_t width, const TransParams& params) {
  return Trunc(static_cast<double>(width) * EasedPosition(params) / params.duration +
               0.5);
}

// L = ((B + r) / 2) x 2 with r = trunc(v / scale x B + 0.5), at most
// `longest`. Outside the transition (B < 0 or B > W) it is held to 0..W.
int64_t StripLength(int32_t base, int32_t v, double scale, int64_t longest,
                    int32_t width) {
  const int64_t r = Trunc(v / scale * base + 0.5);
  int64_t length = (base + r) / 2 * 2;
  if (length > longest) length = longest;
  if (base < 0 || base > width) length = std::clamp<int64_t>(length, 0, width);
  return length;
}

// Bytes [0, split) from "to", the rest from "from" shifted right by split.
void BlowRow(uint8_t* out, const uint8_t* from, const uint8_t* to, size_t bytes,
             size_t split) {
  for (size_t i = 0; i < bytes; ++i) out[i] = i < split ? to[i] : from[i - split];
}

}  // namespace

void ReferenceWindPlanar(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                         const TransParams* params, RuntimeGenerator* generator) {
  const PlanarCall call = OpenPlanarCall(out, from, to);
  const int32_t base = BaseLength(call.width, *params);
  const size_t strideY = static_cast<size_t>(call.out.strideY);
  const size_t strideU = static_cast<size_t>(call.out.strideU);
  for (int32_t strip = 0; strip < (call.height + 1) / 2; ++strip) {
    const int64_t length = StripLength(base, generator->Next(), 4294967295.0,
                                       call.out.strideY, call.width);
    for (int32_t row = 2 * strip; row < std::min(call.height, 2 * strip + 2);
         ++row) {
      const size_t offset = strideY * static_cast<size_t>(row);
      BlowRow(call.out.y + offset, call.from.y + offset, call.to.y + offset, strideY,
              static_cast<size_t>(length));
    }
    // A padded luma row's length can halve past the chroma row; the chroma
    // split stops at the row's end.
    const size_t split = std::min(static_cast<size_t>(length / 2), strideU);
    const size_t offset = strideU * static_cast<size_t>(strip);
    BlowRow(call.out.u + offset, call.from.u + offset, call.to.u + offset, strideU,
            split);
    BlowRow(call.out.v + offset, call.from.v + offset, call.to.v + offset, strideU,
            split);
  }
}

void ReferenceWindPacked(ImageHandle out, ImageHandle from, ImageHandle to,
                         const TransParams* params, RuntimeGenerator* generator) {
  const PackedCall call = OpenPackedCall(out, from, to);
  const int32_t base = BaseLength(call.width, *params);
  for (int32_t first = 0; first < call.height; first += 2) {
    const int64_t length =
        StripLength(base, generator->Next(), 65535.0, call.width, call.width);
    for (int32_t row = first; row < std::min(call.height, first + 2); ++row) {
      BlowRow(call.out.Pixel(0, row), call.from.Pixel(0, row), call.to.Pixel(0, row),
              call.out.rowSize, 4 * static_cast<size_t>(length));
    }
  }
}

}  // namespace erasefx::reference
