// Blind, one sample or row at a time.
#include "tests/reference/references.h"

#include <cstring>
#include <functional>

#include "tests/reference/reference_support.h"

namespace erasefx::reference {
namespace {

// Whether picture row r shows "from"; every row "to" when the bands vanish.
std::function<bool(int32_t)> BandRule(int32_t height, const TransParams& params) {
  const double percentage = EasedPosition(params) / params.duration * 100;
  if (percentage > 99.999) return [](int32_t) { return false; };
  const int32_t bandRows = Trunc(height * (100 - percentage) / 100);
  // A short picture can reach zero before 100 percent: height 1 at 50 percent gives 0.5, cut to 0.
  // Without this return the rule below would take a remainder by zero.
  if (bandRows == 0) return [](int32_t) { return false; };
  const int32_t fromRows = Trunc(bandRows * (100 - percentage) / 100);
  // Bands are counted from the bottom row. At 50 percent and height 100, bandRows is 50 and
  // fromRows 25, so rows 25 to 49 and 75 to 99 show "from". The values are captured by copy
  // because the rule outlives this call.
  return [=](int32_t r) { return (height - 1 - r) % bandRows < fromRows; };
}

}  // namespace

void ReferenceBlindPlanar(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                          const TransParams* params) {
  const PlanarCall call = OpenPlanarCall(out, from, to);
  const auto showsFrom = BandRule(call.height, *params);
  const size_t strideY = static_cast<size_t>(call.out.strideY);
  const size_t strideU = static_cast<size_t>(call.out.strideU);
  for (int32_t r = 0; r < call.height; ++r) {
    const PlanarView& src = showsFrom(r) ? call.from : call.to;
    std::memcpy(call.out.y + strideY * static_cast<size_t>(r),
                src.y + strideY * static_cast<size_t>(r), strideY);
    // An even row chooses the chroma row it shares with the next; at an odd height the last row is
    // even and still gets one.
    if (r % 2 != 0) continue;
    const size_t offset = strideU * static_cast<size_t>(r / 2);
    std::memcpy(call.out.u + offset, src.u + offset, strideU);
    std::memcpy(call.out.v + offset, src.v + offset, strideU);
  }
}

void ReferenceBlindPacked(ImageHandle out, ImageHandle from, ImageHandle to,
                          const TransParams* params) {
  const PackedCall call = OpenPackedCall(out, from, to);
  const auto showsFrom = BandRule(call.height, *params);
  for (int32_t r = 0; r < call.height; ++r) {
    // The band rule counts picture rows; the copy needs the row's place in memory.
    const int32_t row = call.MemoryRow(r);
    const PackedView& src = showsFrom(r) ? call.from : call.to;
    std::memcpy(call.out.Pixel(0, row), src.Pixel(0, row), call.out.rowSize);
  }
}

}  // namespace erasefx::reference
