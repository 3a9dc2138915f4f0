// Drop, one sample or row at a time.
#include "tests/reference/references.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "tests/reference/reference_support.h"

namespace erasefx::reference {
namespace {

// Calls copy(sourceRow, targetRow) for every drawn row of every strip.
void ForEachDrawnRow(int32_t height, int32_t stripRows, int32_t fall,
                     const std::function<void(int32_t, int32_t)>& copy) {
  // Rounded up, so a short last strip counts: 100 rows in strips of 32 make 4.
  const int32_t strips = (height - 1 + stripRows) / stripRows;
  for (int32_t i = 0; i < strips; ++i) {
    // The bottom strip falls first and each strip above lags by one strip height. With 4 strips of
    // 32 and a fall of 40, the offsets from the bottom are 40, 8, -24 and -56.
    const int64_t offset = static_cast<int64_t>(fall) -
                           static_cast<int64_t>(strips - 1 - i) * stripRows;
    for (int32_t p = i * stripRows; p < std::min(height, (i + 1) * stripRows); ++p) {
      // Strips not yet falling stay in place, and rows pushed past the bottom are dropped. Offsets
      // never shrink downwards, so no two strips land on the same row.
      if (offset <= 0) {
        copy(p, p);
      } else if (p + offset < height) {
        copy(p, static_cast<int32_t>(p + offset));
      }
    }
  }
}

}  // namespace

void ReferenceDropPlanar(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                         const TransParams* params) {
  const PlanarCall call = OpenPlanarCall(out, from, to);
  const int32_t h = call.height;
  // The output's strides are used for all three frames, so their planes must share one layout.
  const size_t strideY = static_cast<size_t>(call.out.strideY);
  const size_t strideU = static_cast<size_t>(call.out.strideU);
  const size_t chromaRows = static_cast<size_t>((h + 1) / 2);
  // "to" goes down first, whole, and shows wherever a strip has left.
  std::memcpy(call.out.y, call.to.y, strideY * static_cast<size_t>(h));
  std::memcpy(call.out.u, call.to.u, strideU * chromaRows);
  std::memcpy(call.out.v, call.to.v, strideU * chromaRows);
  // Twice the height, because the top strip starts last: at the full 2h its offset is still more
  // than h, so it is gone too.
  const int32_t fall = Trunc(
      static_cast<double>(2 * h) * EasedPosition(*params) / params->duration + 0.5);
  ForEachDrawnRow(h, 32, fall, [&](int32_t source, int32_t target) {
    std::memcpy(call.out.y + strideY * static_cast<size_t>(target),
                call.from.y + strideY * static_cast<size_t>(source), strideY);
    // Each chroma row travels with its even source row, even when the target is odd: 64 moved by 9
    // lands on 73, chroma row 36.
    if (source % 2 != 0) return;
    const size_t to = strideU * static_cast<size_t>(target / 2);
    const size_t fromRow = strideU * static_cast<size_t>(source / 2);
    std::memcpy(call.out.u + to, call.from.u + fromRow, strideU);
    std::memcpy(call.out.v + to, call.from.v + fromRow, strideU);
  });
}

void ReferenceDropPacked(ImageHandle out, ImageHandle from, ImageHandle to,
                         const TransParams* params) {
  const PackedCall call = OpenPackedCall(out, from, to);
  const int32_t h = call.height;
  std::memcpy(call.out.bits, call.to.bits,
              call.out.rowSize * static_cast<size_t>(h));
  // 32 rows at height 360, 64 at 720. Heights below 12 would give 0, which ForEachDrawnRow would
  // divide by.
  const int32_t stripRows = std::max(1, Trunc(static_cast<double>(h * 32) / 360.0));
  // Uses the plain position, where the planar version eases it.
  const int32_t fall =
      Trunc(static_cast<double>(2 * h) * params->position / params->duration + 0.5);
  ForEachDrawnRow(h, stripRows, fall, [&](int32_t source, int32_t target) {
    std::memcpy(call.out.Pixel(0, call.MemoryRow(target)),
                call.from.Pixel(0, call.MemoryRow(source)), call.out.rowSize);
  });
}

}  // namespace erasefx::reference
