// DoorWay, one pixel at a time, step by step as the transition is defined.
#pragma once

#include "host/records.h"

namespace erasefx::reference {

void ReferenceDoorWayPlanar(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                            const TransParams* params);
void ReferenceDoorWayPacked(ImageHandle out, ImageHandle from, ImageHandle to,
                            const TransParams* params);

}  // namespace erasefx::reference
