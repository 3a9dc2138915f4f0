// Turn, one pixel at a time.
#pragma once

#include "host/records.h"

namespace erasefx::reference {

void ReferenceTurnPlanar(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                         const TransParams* params);
void ReferenceTurnPacked(ImageHandle out, ImageHandle from, ImageHandle to,
                         const TransParams* params);

}  // namespace erasefx::reference
