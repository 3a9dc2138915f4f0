// The command's form in the module: one frame of two RGBA pictures (the
// layout of a canvas's ImageData, top row first) drawn as every door draws
// it, through the host layer (host_layer/colour.h, host_layer/drawing.h): BT.601
// limited range, either renderer, the drawing rule, alpha 255.
//
// A call goes in three steps over `work`, which holds the call's three
// frames in the renderer's layout ("from", "to", then "out"): the two
// pictures converted in, band by band; the frame drawn; the drawn frame
// converted out, band by band. The package copies each band of the
// pictures into a small block just before it is converted, and each band
// of the result out just after, so that a picture's bytes pass through
// memory once on the way in and once on the way out while the band is
// still in the processor's cache.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plugin/trans_info.h"

namespace erasefx::wasm {

// The bytes of `work`: three frames of the renderer's layout.
size_t WorkBytes(bool planar, int32_t width, int32_t height);

// The rows of a band: an even number (a planar band holds whole chroma
// rows), about 128 KiB of RGBA pixels, at least 2.
int32_t BandRows(int32_t width);

// Picture rows [firstRow, endRow) of "from" and "to", given as those rows
// alone (`fromRows`, `toRows`: RGBA, top first, 4 x width bytes a row), into
// work's "from" and "to" frames. `firstRow` is even; the bands of a picture
// together give the frames of the whole picture.
void PicturesIn(bool planar, const uint8_t* fromRows, const uint8_t* toRows,
                int32_t width, int32_t height, int32_t firstRow, int32_t endRow,
                uint8_t* work);

// work's "out" frame drawn by `record` at `position` of `duration`, from its
// "from" and "to" frames.
void DrawFrame(const TransInfo& record, bool planar, int32_t width, int32_t height,
               double position, double duration, uint8_t* work);

// Picture rows [firstRow, endRow) of work's drawn "out" frame into
// `outRows` (RGBA, top first, alpha 255). `firstRow` is even.
void PictureOut(bool planar, uint8_t* outRows, int32_t width, int32_t height,
                int32_t firstRow, int32_t endRow, const uint8_t* work);

// The three steps in one: the whole of `from` and `to` in, the frame drawn,
// the whole of it out into `out`.
void RenderRgba(const TransInfo& record, bool planar, uint8_t* out,
                const uint8_t* from, const uint8_t* to, int32_t width,
                int32_t height, double position, double duration, uint8_t* work);

}  // namespace erasefx::wasm
