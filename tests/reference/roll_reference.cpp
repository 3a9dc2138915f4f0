// Roll, one sample at a time.
#include "tests/reference/references.h"

#include <algorithm>

#include "tests/reference/reference_support.h"

namespace erasefx::reference {
namespace {

// The bounds are exclusive: a width of 299 gives 32, a width of 300 gives 48.
int32_t RollLimit(int32_t width) {
  if (width < 300) return 32;
  if (width < 400) return 48;
  if (width < 600) return 56;
  if (width < 800) return 64;
  return 78;
}

struct RollCall {
  int32_t boundary;   // X
  int32_t rollWidth;  // M
  int32_t rollEnd;    // min(X + M, W)
};

RollCall Values(int32_t width, const TransParams& params) {
  RollCall c;
  c.boundary =
      Clamp(Trunc(width * EasedPosition(params) / params.duration + 0.5), 0, width);
  // The roll is never wider than the part already uncovered, so the mirrored source column 2X - x
  // stays at 1 or above. W = 320 with X = 160 gives M = 48 and an end of 208; X = 20 gives M = 20.
  // At X = 0 the roll is empty, so Delta never divides by zero.
  c.rollWidth = std::min(RollLimit(width), c.boundary);
  c.rollEnd = std::min(c.boundary + c.rollWidth, width);
  return c;
}

// A tent over the roll's width: for m = 48 it is -100 at j = 0, 0 at j = 12, +100 at j = 24 and
// -91 at j = 47, the division truncating toward zero.
int32_t Delta(int32_t j, int32_t m) {
  const int32_t tri = 1024 * j <= 512 * m ? 1024 * j : 1024 * (m - j);
  const int32_t q = 256 * m;
  return (tri - q) * 100 / q;
}

uint8_t Shaded(uint8_t v, int32_t j, int32_t m) {
  return static_cast<uint8_t>(Clamp(v + Delta(j, m), 0, 235));
}

}  // namespace

void ReferenceRollPlanar(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                         const TransParams* params) {
  const PlanarCall call = OpenPlanarCall(out, from, to);
  const RollCall c = Values(call.width, *params);
  const int32_t w = call.width;
  const int32_t x0 = c.boundary;
  const int32_t chromaWidth = (w + 1) / 2;
  // PlanarView has no V stride, so step 2 takes it from the frame; steps 1 and 3 index V by the U
  // stride.
  const int32_t strideV = out->strideV;
  uint8_t* const fromV = from->planeV;
  for (int32_t y = 0; y < call.height; ++y) {
    const bool chromaRow = y % 2 == 0;
    const ptrdiff_t uRow = static_cast<ptrdiff_t>(call.out.strideU) * (y / 2);
    const ptrdiff_t vRow = static_cast<ptrdiff_t>(strideV) * (y / 2);
    // 1. "to" left of the boundary.
    for (int32_t x = 0; x < x0; ++x) call.out.Y(x, y) = call.to.Y(x, y);
    if (chromaRow) {
      // Rounded up, so an odd boundary includes the chroma sample it cuts through. For X = 5 this
      // writes samples 0 to 2, and step 2 starts again at 2, so "from" wins the shared one.
      for (int32_t i = 0; i < (x0 + 1) / 2; ++i) {
        call.out.u[uRow + i] = call.to.u[uRow + i];
        call.out.v[uRow + i] = call.to.v[uRow + i];
      }
    }
    // 2. "from" from the boundary on, while any is left; its V plane steps
    // by strideV.
    for (int32_t x = x0; x < w; ++x) call.out.Y(x, y) = call.from.Y(x, y);
    if (chromaRow && x0 < w) {
      for (int32_t i = x0 / 2; i < chromaWidth; ++i) {
        call.out.u[uRow + i] = call.from.u[uRow + i];
        out->planeV[vRow + i] = fromV[vRow + i];
      }
    }
    // 3. The roll, mirrored about the boundary.
    for (int32_t x = x0; x < c.rollEnd; ++x) {
      // For X = 160, column 170 has j = 10 and takes its luma from column 150 of "from", over what
      // step 2 wrote.
      const int32_t j = x - x0;
      const int32_t mirror = 2 * x0 - x;
      call.out.Y(x, y) = Shaded(call.from.Y(mirror, y), j, c.rollWidth);
      if (chromaRow) {
        // For W even and X = W - 1 the source would be one past the row's
        // last used sample; it is held at the last.
        const int32_t source = std::min((mirror + 1) / 2, chromaWidth - 1);
        // Both columns of a chroma pair reach the same source because of the rounding up: with X =
        // 8, columns 10 and 11 mirror to 6 and 5, and both give sample 3.
        call.out.u[uRow + x / 2] = call.from.u[uRow + source];
        call.out.v[uRow + x / 2] = call.from.v[uRow + source];
      }
    }
  }
}

void ReferenceRollPacked(ImageHandle out, ImageHandle from, ImageHandle to,
                         const TransParams* params) {
  const PackedCall call = OpenPackedCall(out, from, to);
  const RollCall c = Values(call.width, *params);
  for (int32_t row = 0; row < call.height; ++row) {
    for (int32_t x = 0; x < call.width; ++x) {
      const PackedView& src = x < c.boundary ? call.to : call.from;
      uint8_t* target = call.out.Pixel(x, row);
      const uint8_t* source = src.Pixel(x, row);
      for (int32_t k = 0; k < 4; ++k) target[k] = source[k];
      // Here the roll shades the pixels in place, without mirroring, and the fourth byte stays as
      // copied.
      if (x >= c.boundary && x < c.rollEnd) {
        for (int32_t k = 0; k < 3; ++k)
          target[k] = Shaded(source[k], x - c.boundary, c.rollWidth);
      }
    }
  }
}

}  // namespace erasefx::reference
