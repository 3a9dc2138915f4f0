// MoveRect_1, through the plain tile burst.
#include "tests/reference/references.h"

#include "tests/reference/move_rect_tiles_reference.h"

namespace erasefx::reference {
namespace {

// Moves a tile away from the centre by half the travel: with width 400 and p = 0.5 the travel is
// 100, so 100 goes to 150 and -100 to -150.
double DstX(const BurstValues& v, double srcX) {
  return Sigma(srcX) * v.travel * 0.5 + srcX;
}

// Divides by srcX, so the caller must not pass 0; Tiles handles that column itself.
double DstY(const BurstValues& v, double srcX, double srcY, double dstX) {
  return srcY / srcX * v.travel * Tau(dstX) + srcY;
}

// The closing true makes the packed version cut block sizes to whole pixels before clipping.
constexpr Burst kBurst{9, 7, 10, 10, 9, 7, &DstX, &DstY, true};

}  // namespace

void ReferenceMoveRect1Planar(YuvFrame* out, const YuvFrame* from,
                              const YuvFrame* to, const TransParams* params) {
  ReferenceBurstPlanar(kBurst, out, from, to, params);
}

void ReferenceMoveRect1Packed(ImageHandle out, ImageHandle from, ImageHandle to,
                              const TransParams* params) {
  ReferenceBurstPacked(kBurst, out, from, to, params);
}

}  // namespace erasefx::reference
