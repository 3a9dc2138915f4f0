// Roll_right_top: the bottom-left corner of "from" folds over along a
// 45-degree line that travels to the top-right corner, uncovering "to".
#pragma once

#include "frame/renderers.h"

void TrRollRightTopYUV(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                       const TransParams* params);
void TrRollRightTopRGB(ImageHandle out, ImageHandle from, ImageHandle to,
                       const TransParams* params);

namespace erasefx {

inline constexpr RendererPair kRollRightTopRenderers{&TrRollRightTopYUV,
                                                     &TrRollRightTopRGB};

}  // namespace erasefx
