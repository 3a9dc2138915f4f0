// Drop, one sample or row at a time.
#pragma once

#include "host/records.h"

namespace erasefx::reference {

void ReferenceDropPlanar(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                         const TransParams* params);
void ReferenceDropPacked(ImageHandle out, ImageHandle from, ImageHandle to,
                         const TransParams* params);

}  // namespace erasefx::reference
