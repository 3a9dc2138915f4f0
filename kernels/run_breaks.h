// DoorWay's run finder: where runs of equal values break, for renderers that
// turn per-pixel source positions into block copies. One pass over a row
// finds every place where a value differs from its left neighbour. Plain
// here, four and eight lanes at a time in kernels/x86/run_breaks_*.cpp;
// every version finds the same places.
#pragma once

#include <cstdint>

namespace erasefx {

// Writes, in ascending order, every i from 1 to count - 1 at which
// values[i] != values[i - 1], and returns how many it wrote (at most
// count - 1, so `breaks` needs room for that many).
int32_t FindRunBreaks(const int32_t* values, int32_t count, int32_t* breaks);

// The plain comparison from `start` on, appending to the `found` breaks
// already written; returns the new count. The vector versions finish with it.
int32_t FindRunBreaksFrom(const int32_t* values, int32_t start, int32_t count,
                          int32_t* breaks, int32_t found);

// The plain version.
int32_t FindRunBreaksPlain(const int32_t* values, int32_t count, int32_t* breaks);

}  // namespace erasefx
