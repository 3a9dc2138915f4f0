// Push, one sample or pixel at a time.
#pragma once

#include "host/records.h"

namespace erasefx::reference {

void ReferencePushPlanar(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                         const TransParams* params);
// Inputs of different pixel counts leave the output as it was.
void ReferencePushPacked(ImageHandle out, ImageHandle from, ImageHandle to,
                         const TransParams* params);

}  // namespace erasefx::reference
