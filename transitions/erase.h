// Erase: a vertical soft edge sweeps from the left border to the right,
// "to" on its left, "from" on its right, cross-faded over a 100-pixel band.
#pragma once

#include "frame/renderers.h"

void TrEraseYUV(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                const TransParams* params);
void TrEraseRGB(ImageHandle out, ImageHandle from, ImageHandle to,
                const TransParams* params);

namespace erasefx {

inline constexpr RendererPair kEraseRenderers{&TrEraseYUV, &TrEraseRGB};

}  // namespace erasefx
