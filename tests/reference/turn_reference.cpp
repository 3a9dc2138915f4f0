// Turn, one pixel at a time.
#include "tests/reference/references.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "tests/reference/reference_support.h"

namespace erasefx::reference {
namespace {

// Calls draw(x, y, sourceColumn, sourceRow, fromHalf) for every drawn pixel,
// rows ascending, columns ascending, in memory rows.
void ForEachPanelPixel(
    int32_t width, int32_t height, double f,
    const std::function<void(int32_t, int32_t, int32_t, int32_t, bool)>& draw) {
  const double pi = 3.141592653589793;
  const int32_t halfW = width / 2;
  const int32_t hw2 = width - halfW;
  const int32_t t = height / 2;
  const bool firstHalf = f < 0.5;
  // Folding the second half back keeps c non-negative: it falls from 1 to about 0 as f reaches
  // 0.5, then climbs back to 1. The rows drawn, t either side of the middle, shrink and grow with
  // it.
  const double c = firstHalf ? std::cos(f * pi) : std::cos((1 - f) * pi);
  // With height 100 and f = 0.25, c is about 0.707, so end = trunc(84.86) = 84 and first =
  // trunc(15.14) = 15: rows 15 to 83 are drawn.
  const int32_t end = Trunc((1 + c) * t - 0.5);
  const int32_t first = Trunc((1 - c) * t + 0.5);
  // Around f = 0.5 the panel is edge on and has no rows. Leaving here also keeps n above zero for
  // the division below.
  if (first >= end) return;
  const int64_t offset = firstHalf ? end - t : t - first;
  const int32_t x = halfW + 2 * static_cast<int32_t>(offset * hw2 / height);
  const int32_t span = 2 * width - 2 * x;
  const int32_t n = end - first;
  for (int32_t y = first; y < end; ++y) {
    const int32_t m = end - y;
    const int32_t k = y - first;
    const int32_t along = firstHalf ? m : k;
    // e is the inset on both sides and may be negative, which means the row is wider than the
    // frame. At 100 x 100 and f = 0.25, x = 84 and span = 32, so row 15 gets e = -8 and row 83
    // gets e = 7.
    const int32_t e =
        Trunc((width - (static_cast<double>(along) * span / n + x)) * 0.5);
    const int32_t sourceRow = Clamp(Trunc(k / c + 0.5), 0, height - 1);
    const int64_t rowWidth =
        static_cast<int64_t>(width) - 2 * static_cast<int64_t>(e);
    if (rowWidth <= 0) continue;
    // Only columns inside the frame are drawn, but the source column is still measured from e, so
    // an overhanging row loses its sides instead of being squeezed.
    for (int32_t column = std::max(e, 0); column < std::min(width - e, width);
         ++column) {
      const int64_t sourceColumn =
          (static_cast<int64_t>(column) - e) * width / rowWidth;
      draw(column, y, static_cast<int32_t>(sourceColumn), sourceRow, firstHalf);
    }
  }
}

// The running average of a block's chroma over its drawn pixels.
uint8_t Averaged(int32_t x, int32_t y, uint32_t o, uint32_t v) {
  // Position in the 2 x 2 block picks the weights, so the ascending order of the calls matters.
  // Samples 100, 104, 108, 112 give 100, 102, 104, 106.
  if (y % 2 == 0) return static_cast<uint8_t>(x % 2 == 0 ? v : (o + v) >> 1);
  return static_cast<uint8_t>(x % 2 == 0 ? (v + 2 * o) / 3 : (3 * o + v) >> 2);
}

}  // namespace

void ReferenceTurnPlanar(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                         const TransParams* params) {
  const PlanarCall call = OpenPlanarCall(out, from, to);
  const double f = EasedPosition(*params) / params->duration;
  ClearPlanarCall(call);
  ForEachPanelPixel(call.width, call.height, f,
                    [&](int32_t x, int32_t y, int32_t sx, int32_t sy,
                        bool fromHalf) {
                      const PlanarView& src = fromHalf ? call.from : call.to;
                      call.out.Y(x, y) = src.Y(sx, sy);
                      call.out.U(x, y) =
                          Averaged(x, y, call.out.U(x, y), src.U(sx, sy));
                      call.out.V(x, y) =
                          Averaged(x, y, call.out.V(x, y), src.V(sx, sy));
                    });
}

void ReferenceTurnPacked(ImageHandle out, ImageHandle from, ImageHandle to,
                         const TransParams* params) {
  const PackedCall call = OpenPackedCall(out, from, to);
  const double f = EasedPosition(*params) / params->duration;
  const size_t bytes = call.out.rowSize * static_cast<size_t>(call.height);
  ClearPackedCall(call);
  // Near either end the picture is copied whole. The panel path would not do that: at f = 0 and
  // height 100 it stops before row 99.
  if (f < 0.01) {
    std::memcpy(call.out.bits, call.from.bits, bytes);
    return;
  }
  if (f > 0.99) {
    std::memcpy(call.out.bits, call.to.bits, bytes);
    return;
  }
  ForEachPanelPixel(call.width, call.height, f,
                    [&](int32_t x, int32_t y, int32_t sx, int32_t sy,
                        bool fromHalf) {
                      const PackedView& src = fromHalf ? call.from : call.to;
                      std::memcpy(call.out.Pixel(x, y), src.Pixel(sx, sy), 4);
                    });
}

}  // namespace erasefx::reference
