// Linear Wipe, one sample at a time.
#pragma once

#include "host/records.h"

namespace erasefx::reference {

void ReferenceLinearWipePlanar(YuvFrame* out, const YuvFrame* from,
                               const YuvFrame* to, const TransParams* params);
// Steps all three images by the output's reported bytes per row.
void ReferenceLinearWipePacked(ImageHandle out, ImageHandle from, ImageHandle to,
                               const TransParams* params);

}  // namespace erasefx::reference
