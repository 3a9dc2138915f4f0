// MoveRect_2, through the plain tile burst.
#pragma once

#include "host/records.h"

namespace erasefx::reference {

void ReferenceMoveRect2Planar(YuvFrame* out, const YuvFrame* from,
                              const YuvFrame* to, const TransParams* params);
void ReferenceMoveRect2Packed(ImageHandle out, ImageHandle from, ImageHandle to,
                              const TransParams* params);

}  // namespace erasefx::reference
