// One frame of a transition drawn on MLT's own image buffers: yuv420p
// planes straight to the planar renderer, rgba pixels (top row first) to
// the packed renderer through the host layer's packed pictures.
#pragma once

#include <cstdint>

#include "host_layer/plugin_host.h"

namespace erasefx::mlt {

// The three images have one size. `position` is the renderer's, over a
// duration of 1 (as `erasefx render --at` draws).
void DrawPlanar(const hosting::Transition& transition, const uint8_t* from,
                const uint8_t* to, uint8_t* out, int width, int height,
                double position);

// The fourth byte of every output pixel is set to 255: the mixed picture is
// opaque.
void DrawPacked(const hosting::Transition& transition, const uint8_t* from,
                const uint8_t* to, uint8_t* out, int width, int height,
                double position);

}  // namespace erasefx::mlt
