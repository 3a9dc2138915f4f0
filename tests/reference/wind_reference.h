// Wind, one strip at a time, with the draws from a generator the caller
// hands in, in the state the renderer's thread starts from.
#pragma once

#include "host/records.h"
#include "tests/reference/reference_support.h"

namespace erasefx::reference {

void ReferenceWindPlanar(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                         const TransParams* params, RuntimeGenerator* generator);
void ReferenceWindPacked(ImageHandle out, ImageHandle from, ImageHandle to,
                         const TransParams* params, RuntimeGenerator* generator);

}  // namespace erasefx::reference
