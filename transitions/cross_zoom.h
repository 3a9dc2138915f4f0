// CrossZoom: a cross-fade from "from" to "to" seen through a radial zoom
// blur. Each output pixel averages weighted samples on the line towards a
// blur centre on the middle row, which travels from a quarter to three
// quarters of the width; the blur is longest halfway, and each pixel's
// samples start at a pseudo-random offset along the line.
#pragma once

#include <cstdint>

#include "frame/renderers.h"

void TrCrossZoomYUV(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                    const TransParams* params);
void TrCrossZoomRGB(ImageHandle out, ImageHandle from, ImageHandle to,
                    const TransParams* params);

namespace erasefx {

inline constexpr RendererPair kCrossZoomRenderers{&TrCrossZoomYUV, &TrCrossZoomRGB};

// The packed renderer goes parallel above this many "from" pixels.
inline constexpr int64_t kCrossZoomParallelThreshold = 1000;

}  // namespace erasefx
