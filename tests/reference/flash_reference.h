// Flash, one sample at a time.
#pragma once

#include "host/records.h"

namespace erasefx::reference {

void ReferenceFlashPlanar(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                          const TransParams* params);
void ReferenceFlashPacked(ImageHandle out, ImageHandle from, ImageHandle to,
                          const TransParams* params);

}  // namespace erasefx::reference
