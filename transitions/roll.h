// Roll: the "from" picture rolls up like a sheet from the left edge toward
// the right, uncovering "to". A shaded strip, the roll, follows the boundary.
#pragma once

#include "frame/renderers.h"

void TrRollYUV(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
               const TransParams* params);
void TrRollRGB(ImageHandle out, ImageHandle from, ImageHandle to,
               const TransParams* params);

namespace erasefx {

inline constexpr RendererPair kRollRenderers{&TrRollYUV, &TrRollRGB};

}  // namespace erasefx
