// Wind: the "from" frame is blown off to the right in strips two rows high,
// each strip shifted by its own length, uncovering "to" in place at the left.
#pragma once

#include "frame/renderers.h"

void TrWindYUV(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
               const TransParams* params);
void TrWindRGB(ImageHandle out, ImageHandle from, ImageHandle to,
               const TransParams* params);

namespace erasefx {

inline constexpr RendererPair kWindRenderers{&TrWindYUV, &TrWindRGB};

}  // namespace erasefx
