// MoveRect_2, through the plain tile burst.
#include "tests/reference/references.h"

#include "tests/reference/move_rect_tiles_reference.h"

namespace erasefx::reference {
namespace {

// The travel already grows with p, so the shift grows with its square: with width 400 and p = 0.5,
// a srcX of 100 moves by 100 * 0.5 / 3, about 16.7.
double DstX(const BurstValues& v, double srcX) {
  return Sigma(srcX) * v.travel * v.p / 3 + srcX;
}

// The factor m enters twice, so the vertical shift is zero at both p = 0 and p = 1. srcX must not
// be 0.
double DstY(const BurstValues& v, double srcX, double srcY, double dstX) {
  return srcY / srcX * v.travel * Tau(dstX) * (v.m * v.d) / 5 * v.m + srcY;
}

constexpr Burst kBurst{10, 8, 10, 10, 10, 8, &DstX, &DstY, false};

}  // namespace

void ReferenceMoveRect2Planar(YuvFrame* out, const YuvFrame* from,
                              const YuvFrame* to, const TransParams* params) {
  ReferenceBurstPlanar(kBurst, out, from, to, params);
}

void ReferenceMoveRect2Packed(ImageHandle out, ImageHandle from, ImageHandle to,
                              const TransParams* params) {
  ReferenceBurstPacked(kBurst, out, from, to, params);
}

}  // namespace erasefx::reference
