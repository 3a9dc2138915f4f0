// Flash: the picture brightens toward a flash at the midpoint and darkens
// again, while "from" cross-fades to "to" between 30 % and 70 % of the way.
#pragma once

#include "frame/renderers.h"

void TrFlashYUV(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                const TransParams* params);
void TrFlashRGB(ImageHandle out, ImageHandle from, ImageHandle to,
                const TransParams* params);

namespace erasefx {

inline constexpr RendererPair kFlashRenderers{&TrFlashYUV, &TrFlashRGB};

}  // namespace erasefx
