// MoveRect_2: a finer tile burst. Tiles drift sideways away from the centre
// column, slowly at first, while their height leaps out of the picture and
// falls back as they shrink; tiles whose top edge lies on the centre row
// only slide sideways.
#pragma once

#include "frame/renderers.h"
#include "transitions/move_rect_tiles.h"

void TrMoveRect2YUV(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                    const TransParams* params);
void TrMoveRect2RGB(ImageHandle out, ImageHandle from, ImageHandle to,
                    const TransParams* params);

namespace erasefx {

// Tiles of W / 10 by H / 8; a planar grid of 10 x 10 and a packed grid of
// 10 x 8. The packed clipping keeps the scaled size unrounded.
extern const BurstStyle kMoveRect2Style;

inline constexpr RendererPair kMoveRect2Renderers{&TrMoveRect2YUV, &TrMoveRect2RGB};

}  // namespace erasefx
