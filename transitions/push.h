// Push: the "to" frame slides in from the left border and pushes the "from"
// frame out across the right border; both move right together, rigidly.
#pragma once

#include "frame/renderers.h"

void TrPushYUV(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
               const TransParams* params);
void TrPushRGB(ImageHandle out, ImageHandle from, ImageHandle to,
               const TransParams* params);

namespace erasefx {

inline constexpr RendererPair kPushRenderers{&TrPushYUV, &TrPushRGB};

}  // namespace erasefx
