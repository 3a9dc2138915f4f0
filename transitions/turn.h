// Turn: the picture turns over about its horizontal centre line like a
// panel, "from" tipping away in the first half and "to" opening out of the
// centre line in the second, black around the panel.
#pragma once

#include "frame/renderers.h"

void TrTurnYUV(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
               const TransParams* params);
void TrTurnRGB(ImageHandle out, ImageHandle from, ImageHandle to,
               const TransParams* params);

namespace erasefx {

inline constexpr RendererPair kTurnRenderers{&TrTurnYUV, &TrTurnRGB};

}  // namespace erasefx
