// Erase_slide: a hard vertical edge moves from the left border to the right,
// "to" on its left, the resting "from" frame on its right. The planar
// renderer slides "to" in; the packed one uncovers it in place.
#pragma once

#include "frame/renderers.h"

void TrEraseSlideYUV(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                     const TransParams* params);
void TrEraseSlideRGB(ImageHandle out, ImageHandle from, ImageHandle to,
                     const TransParams* params);

namespace erasefx {

inline constexpr RendererPair kEraseSlideRenderers{&TrEraseSlideYUV,
                                                   &TrEraseSlideRGB};

}  // namespace erasefx
