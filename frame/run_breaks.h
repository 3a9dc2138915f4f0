// Where runs of equal lanes break, for renderers that turn per-pixel source
// positions into block copies: one pass over a row finds every place where
// a pixel's pair of values differs from its left neighbour's. Every level of
// frame/cpu.h finds the same places.
#pragma once

#include <cstdint>

#include "frame/cpu.h"

namespace erasefx {

// Writes, in ascending order, every i from 1 to count - 1 at which
// a[i] != a[i - 1] or b[i] != b[i - 1], and returns how many it wrote (at
// most count - 1, so `breaks` needs room for that many). The level in force
// (ActiveSimdLevel) decides how many lanes are compared at once.
int32_t FindRunBreaks(const int32_t* a, const int32_t* b, int32_t count,
                      int32_t* breaks);

}  // namespace erasefx
