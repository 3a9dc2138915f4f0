// MoveRect_1: the "from" picture bursts into a grid of tiles that fly away
// from the centre along straight lines while they shrink over "to".
#pragma once

#include "frame/renderers.h"
#include "transitions/move_rect_tiles.h"

void TrMoveRect1YUV(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                    const TransParams* params);
void TrMoveRect1RGB(ImageHandle out, ImageHandle from, ImageHandle to,
                    const TransParams* params);

namespace erasefx {

// Tiles of W / 9 by H / 7; the planar grid of 10 x 10 overhangs the
// picture, the packed grid of 9 x 7 fits inside it.
extern const BurstStyle kMoveRect1Style;

inline constexpr RendererPair kMoveRect1Renderers{&TrMoveRect1YUV, &TrMoveRect1RGB};

}  // namespace erasefx
