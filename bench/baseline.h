// The physical floor a renderer is measured against. Any renderer that
// reads both inputs must at least read two frames and write one; a plain
// copy of one frame is the floor of a renderer that shows one input.
#pragma once

#include <cstddef>
#include <cstdint>

namespace erasefx::bench {

// out[i] = max(from[i], to[i]) for i < bytes. Each output byte depends on
// both inputs, so no byte of either can be skipped, and the arithmetic is a
// single vector instruction per register: what is timed is the memory
// traffic of two reads and one write. (Two memcpy calls of half a frame
// each would read only one frame's worth; a XOR or an add would do as well
// as max.)
void ReadTwoWriteOne(uint8_t* out, const uint8_t* from, const uint8_t* to,
                     size_t bytes);

// memcpy of one frame's bytes: one read, one write.
void CopyOne(uint8_t* out, const uint8_t* from, size_t bytes);

}  // namespace erasefx::bench
