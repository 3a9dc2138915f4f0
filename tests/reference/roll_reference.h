// Roll, one sample at a time.
#pragma once

#include "host/records.h"

namespace erasefx::reference {

void ReferenceRollPlanar(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                         const TransParams* params);
void ReferenceRollPacked(ImageHandle out, ImageHandle from, ImageHandle to,
                         const TransParams* params);

}  // namespace erasefx::reference
