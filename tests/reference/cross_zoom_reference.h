// CrossZoom, one pixel at a time. The jitter draws come from a generator
// the caller hands in, in the state the renderer's thread starts from.
#pragma once

#include "host/records.h"
#include "tests/reference/reference_support.h"

namespace erasefx::reference {

float ReferenceExpoInOut(float b, float c, float d, float t);

void ReferenceCrossZoomPlanar(YuvFrame* out, const YuvFrame* from,
                              const YuvFrame* to, const TransParams* params,
                              RuntimeGenerator* generator);
// Above 1000 "from" pixels the loop body draws, 5 samples per pixel, and the
// draws follow pixel order only when it runs on one worker thread, the
// caller's; below, the caller's thread draws with 6.
void ReferenceCrossZoomPacked(ImageHandle out, ImageHandle from, ImageHandle to,
                              const TransParams* params,
                              RuntimeGenerator* generator);

}  // namespace erasefx::reference
