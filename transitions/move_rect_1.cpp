// MoveRect_1. Every tile moves L / 2 sideways, away from the centre column,
// and along the line from the centre through its origin, twice as steep.
//
// Its plain reading, pixel by pixel: tests/reference/move_rect_1_reference.cpp.
#include "transitions/move_rect_1.h"

namespace erasefx {
namespace {

double MoveX(const BurstMotion& motion, double srcX) {
  return SideSign(srcX) * motion.travel * 0.5 + srcX;
}

double MoveY(const BurstMotion& motion, double srcX, double srcY, double dstX) {
  return srcY / srcX * motion.travel * StrictSideSign(dstX) + srcY;
}

constexpr TileGrid kPlanarGrid{10, 10};
constexpr TileGrid kPackedGrid{9, 7};
static_assert(kPlanarGrid.columns * kPlanarGrid.rows <= kMaxBurstTiles);
static_assert(kPackedGrid.columns * kPackedGrid.rows <= kMaxBurstTiles);

}  // namespace

const BurstStyle kMoveRect1Style{9,
                                 7,
                                 kPlanarGrid,
                                 kPackedGrid,
                                 &MoveX,
                                 &MoveY,
                                 &VisibleLengthOfTruncatedSize,
                                 u"TrMoveRect1YUV",
                                 u"TrMoveRect1RGB"};

}  // namespace erasefx

using namespace erasefx;

void TrMoveRect1YUV(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                    const TransParams* params) {
  RenderBurstPlanar(kMoveRect1Style, out, from, to, params);
}

void TrMoveRect1RGB(ImageHandle out, ImageHandle from, ImageHandle to,
                    const TransParams* params) {
  RenderBurstPacked(kMoveRect1Style, out, from, to, params);
}
