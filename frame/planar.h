// Access to the three planar frames of a call. Geometry and strides come from
// the output frame; "from" and "to" are addressed with them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/records.h"

namespace erasefx {

inline constexpr uint8_t kVideoBlackY = 16;
inline constexpr uint8_t kVideoBlackChroma = 128;

template <typename Sample>
struct Plane {
  Sample* data = nullptr;
  ptrdiff_t stride = 0;

  Sample* Row(int32_t y) const { return data + stride * y; }
};

struct PlanarFrames {
  int32_t width = 0;
  int32_t height = 0;
  int32_t chromaWidth = 0;   // (width + 1) / 2 used samples per chroma row
  int32_t chromaHeight = 0;  // (height + 1) / 2 chroma rows
  int32_t strideY = 0;
  int32_t strideU = 0;  // used for V as well
  Plane<uint8_t> outY, outU, outV;
  Plane<const uint8_t> fromY, fromU, fromV;
  Plane<const uint8_t> toY, toU, toV;
};

// Fills `frames` from the three records. Returns false, and the renderer
// draws nothing, when the output's geometry describes no drawable frame:
// an empty or oversized picture, strides shorter than a row, a V stride
// shorter than the U stride (the V plane is addressed with the U stride, so
// such a plane is too small for it), or a missing plane. Such a record can
// only come from a host fault.
bool OpenPlanar(const YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                PlanarFrames* frames);

// Y 16 over strideY x height bytes; U and V 128 over strideU x chroma rows
// bytes each (the V plane is cleared with the U stride as well).
void ClearPlanar(const PlanarFrames& frames);

}  // namespace erasefx
