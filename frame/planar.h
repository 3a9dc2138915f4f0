// Access to the three planar frames of a call. Geometry and strides come from
// the output frame; "from" and "to" are addressed with them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interface/records.h"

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

// Fills `frames` from the call's records. Returns false, and the renderer
// draws nothing, when the call describes nothing it can draw: a missing
// record, plane or parameter record; an output geometry no frame has (an
// empty or oversized picture, strides shorter than a row, a V stride
// shorter than the U stride: the V plane is addressed with the U stride,
// so such a plane is too small for it); or an input frame smaller than the
// output (see InputsHoldOutput). Only the last is written to the host's
// log, naming `renderer`: the others leave a host nothing to read.
bool OpenPlanar(const char16_t* renderer, const YuvFrame* out, const YuvFrame* from,
                const YuvFrame* to, const TransParams* params, PlanarFrames* frames);

// True when each input's record describes, plane by plane, at least the
// memory that the output's geometry addresses in it: strideY x height bytes
// of Y, strideU x chroma rows of U and strideV x chroma rows of V, every
// plane holding stride x rows bytes of its own. Frames of one geometry
// always pass.
bool InputsHoldOutput(const YuvFrame& out, const YuvFrame& from, const YuvFrame& to);

// Y 16 over strideY x height bytes; U and V 128 over strideU x chroma rows
// bytes each (the V plane is cleared with the U stride as well).
void ClearPlanar(const PlanarFrames& frames);

}  // namespace erasefx
