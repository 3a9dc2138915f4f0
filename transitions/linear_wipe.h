// Linear Wipe: a straight edge at 45 degrees sweeps from the top-left corner
// to the bottom-right, "to" behind it, "from" ahead, cross-faded across a
// band about 400 pixels wide.
#pragma once

#include "frame/renderers.h"

void TrLinearWipeYUV(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                     const TransParams* params);
void TrLinearWipeRGB(ImageHandle out, ImageHandle from, ImageHandle to,
                     const TransParams* params);

namespace erasefx {

inline constexpr RendererPair kLinearWipeRenderers{&TrLinearWipeYUV,
                                                   &TrLinearWipeRGB};

}  // namespace erasefx
