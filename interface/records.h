// The records a host hands to every renderer: planar frames, packed image
// handles and the transition's timing. The host lays these out; the plug-in
// reads them in place, so every offset below is part of the interface.
#pragma once

#include <cstddef>
#include <cstdint>

// The offsets of the fields after a pointer hold for the 64-bit host's
// records. (The WebAssembly module's pointers are 4 bytes; its records are
// filled and read inside the module alone.)
inline constexpr bool kHostPointers = sizeof(void*) == 8;

// A planar 8-bit YUV 4:2:0 frame. Planes are stored top row first. The host
// owns the bytes marked as its own; the plug-in never reads them.
//
// Every plane holds stride x rows bytes: `height` rows of Y, (height + 1) / 2
// rows of U and of V, the last row's padding included, since renderers
// clear and copy whole rows. A host that wraps memory it did not lay out
// (an array, another program's buffer) checks this before it calls. The
// renderers read the geometry from the output; "from" and "to" are stepped
// through with the output's strides, and a call whose "from" or "to" record
// describes less memory in a plane than that is refused (see the renderer
// contracts below).
struct YuvFrame {
  uint8_t hostHeader[8];
  uint8_t* planeY;
  uint8_t* planeU;
  uint8_t* planeV;
  uint8_t hostReserved[8];
  int32_t width;
  int32_t height;
  int32_t strideY;
  int32_t strideU;  // also used for the V plane by every renderer but Roll's
  int32_t strideV;
  uint8_t hostTail[4];
};

static_assert(!kHostPointers || offsetof(YuvFrame, planeY) == 8, "YuvFrame layout");
static_assert(!kHostPointers || offsetof(YuvFrame, planeU) == 16, "YuvFrame layout");
static_assert(!kHostPointers || offsetof(YuvFrame, planeV) == 24, "YuvFrame layout");
static_assert(!kHostPointers || offsetof(YuvFrame, width) == 40, "YuvFrame layout");
static_assert(!kHostPointers || offsetof(YuvFrame, height) == 44, "YuvFrame layout");
static_assert(!kHostPointers || offsetof(YuvFrame, strideY) == 48,
              "YuvFrame layout");
static_assert(!kHostPointers || offsetof(YuvFrame, strideU) == 52,
              "YuvFrame layout");
static_assert(!kHostPointers || offsetof(YuvFrame, strideV) == 56,
              "YuvFrame layout");
static_assert(!kHostPointers || sizeof(YuvFrame) == 64, "YuvFrame layout");

// The host's opaque handle of a packed image: 4-byte pixels, rows of
// 4 x width bytes, bottom row first. Opened only through the image library.
// The renderers read all three images with the output's geometry, so "from"
// and "to" hold at least the output's pixel count.
typedef struct TarnImage* ImageHandle;

// The host's parameter record. Only the two doubles are read.
struct TransParams {
  uint8_t hostData[208];
  double duration;  // length of the transition
  double position;  // 0 at the first frame, duration at the last
};

static_assert(offsetof(TransParams, duration) == 208, "TransParams layout");
static_assert(offsetof(TransParams, position) == 216, "TransParams layout");
static_assert(sizeof(TransParams) == 224, "TransParams layout");

// The two renderer contracts. Both fill the whole output and return nothing.
//
// A renderer draws nothing, and leaves the output as handed in,
// for a call it cannot draw: a null record, parameter record, plane or
// pixel pointer, or an output size or stride no frame has. When "from" or
// "to" is smaller than the output (the memory its own record describes is
// less than the output's geometry addresses in it) it also writes one line
// at level 64 through the host's logger, naming the renderer and the three
// sizes. Push's packed renderer refuses "from" and "to" of different pixel
// counts first, with its own line.
typedef void (*YuvRenderFn)(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                            const TransParams* params);
typedef void (*RgbRenderFn)(ImageHandle out, ImageHandle from, ImageHandle to,
                            const TransParams* params);

namespace erasefx {

// The largest width or height a renderer draws. Larger records describe no
// real frame, and refusing them keeps every size computation in range.
inline constexpr int32_t kMaxDimension = 1 << 20;

}  // namespace erasefx
