// DoorWay: the "from" frame splits into two door leaves that slide apart and
// swing towards the viewer; through the opening the "to" frame grows from a
// third of its size to full size, with a fading reflection beyond its edge
// that faces row 0. The rule follows memory rows, so the packed picture is
// the planar one mirrored: there the reflection lies below, like a floor.
#pragma once

#include <cstdint>

#include "frame/renderers.h"

void TrDoorWayYUV(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                  const TransParams* params);
void TrDoorWayRGB(ImageHandle out, ImageHandle from, ImageHandle to,
                  const TransParams* params);

namespace erasefx {

inline constexpr RendererPair kDoorWayRenderers{&TrDoorWayYUV, &TrDoorWayRGB};

// The packed renderer goes parallel above this many output pixels.
inline constexpr int64_t kDoorWayParallelThreshold = 10000;

}  // namespace erasefx
