// Bar: the picture is cut into bars 32 rows high from the top; "to" is
// uncovered in place from the left, each bar 32 pixels behind the bar above
// it, so the edge forms a staircase.
#pragma once

#include "frame/renderers.h"

void TrBarYUV(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
              const TransParams* params);
void TrBarRGB(ImageHandle out, ImageHandle from, ImageHandle to,
              const TransParams* params);

namespace erasefx {

inline constexpr RendererPair kBarRenderers{&TrBarYUV, &TrBarRGB};

}  // namespace erasefx
