// Blind: horizontal slats laid from the bottom row upward; in each slat the
// lower rows show "from", the upper rows "to", and the slats grow thinner
// and more numerous while "to" takes a growing share of each.
#pragma once

#include "frame/renderers.h"

void TrBlindYUV(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                const TransParams* params);
void TrBlindRGB(ImageHandle out, ImageHandle from, ImageHandle to,
                const TransParams* params);

namespace erasefx {

inline constexpr RendererPair kBlindRenderers{&TrBlindYUV, &TrBlindRGB};

}  // namespace erasefx
