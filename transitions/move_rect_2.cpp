// MoveRect_2. The sideways shift is W * p^2 / 6; the vertical shift is the
// origin's slope times W * p / 2 * m^2 * d / 5, zero at both ends of the
// transition and largest in its first half.
//
// Its plain reading, pixel by pixel: tests/reference/move_rect_2_reference.cpp.
#include "transitions/move_rect_2.h"

namespace erasefx {
namespace {

double MoveX(const BurstMotion& motion, double srcX) {
  return SideSign(srcX) * motion.travel * motion.progress / 3 + srcX;
}

double MoveY(const BurstMotion& motion, double srcX, double srcY, double dstX) {
  return srcY / srcX * motion.travel * StrictSideSign(dstX) *
             (motion.scale * motion.tileWidth) / 5 * motion.scale +
         srcY;
}

constexpr TileGrid kPlanarGrid{10, 10};
constexpr TileGrid kPackedGrid{10, 8};
static_assert(kPlanarGrid.columns * kPlanarGrid.rows <= kMaxBurstTiles);
static_assert(kPackedGrid.columns * kPackedGrid.rows <= kMaxBurstTiles);

}  // namespace

const BurstStyle kMoveRect2Style{10,
                                 8,
                                 kPlanarGrid,
                                 kPackedGrid,
                                 &MoveX,
                                 &MoveY,
                                 &VisibleLengthOfUnroundedSize,
                                 u"TrMoveRect2YUV",
                                 u"TrMoveRect2RGB"};

}  // namespace erasefx

using namespace erasefx;

void TrMoveRect2YUV(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                    const TransParams* params) {
  RenderBurstPlanar(kMoveRect2Style, out, from, to, params);
}

void TrMoveRect2RGB(ImageHandle out, ImageHandle from, ImageHandle to,
                    const TransParams* params) {
  RenderBurstPacked(kMoveRect2Style, out, from, to, params);
}
