// Erase, one sample at a time.
#pragma once

#include "host/records.h"

namespace erasefx::reference {

void ReferenceErasePlanar(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                          const TransParams* params);
void ReferenceErasePacked(ImageHandle out, ImageHandle from, ImageHandle to,
                          const TransParams* params);

}  // namespace erasefx::reference
