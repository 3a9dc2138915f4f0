// MoveRect_1, through the plain tile burst.
#pragma once

#include "host/records.h"

namespace erasefx::reference {

void ReferenceMoveRect1Planar(YuvFrame* out, const YuvFrame* from,
                              const YuvFrame* to, const TransParams* params);
void ReferenceMoveRect1Packed(ImageHandle out, ImageHandle from, ImageHandle to,
                              const TransParams* params);

}  // namespace erasefx::reference
