// Drop: the "from" frame is cut into horizontal strips that fall out of the
// picture one after another, bottom strip first, uncovering "to" behind them.
#pragma once

#include "frame/renderers.h"

void TrDropYUV(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
               const TransParams* params);
void TrDropRGB(ImageHandle out, ImageHandle from, ImageHandle to,
               const TransParams* params);

namespace erasefx {

inline constexpr RendererPair kDropRenderers{&TrDropYUV, &TrDropRGB};

}  // namespace erasefx
