// The command's form in the module: one frame of two RGBA pictures (the
// layout of a canvas's ImageData, top row first) drawn as every door draws
// it, through the host layer (host_layer/colour.h, host_layer/drawing.h): BT.601
// limited range, either renderer, the drawing rule, alpha 255.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plugin/trans_info.h"

namespace erasefx::wasm {

// The bytes RenderRgba works in: three frames of the renderer's layout.
size_t WorkBytes(bool planar, int32_t width, int32_t height);

// One frame of `record` at `position` of `duration` on two RGBA pictures of
// width x height, into `out` (RGBA, alpha 255): planar or packed. `work`
// holds WorkBytes(planar, width, height) bytes, which it overwrites: the
// caller keeps that memory for the next call, so that a call takes none.
void RenderRgba(const TransInfo& record, bool planar, uint8_t* out,
                const uint8_t* from, const uint8_t* to, int32_t width,
                int32_t height, double position, double duration, uint8_t* work);

}  // namespace erasefx::wasm
