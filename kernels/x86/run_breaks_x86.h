// What the vector run finders share: turning a lane mask into break places.
#pragma once

#include <cstdint>

namespace erasefx {

// Appends first + k for every set bit k of `mask`, lowest first.
static inline int32_t AppendBits(unsigned mask, int32_t first, int32_t* breaks,
                                 int32_t found) {
  while (mask != 0) {
    breaks[found++] = first + __builtin_ctz(mask);
    mask &= mask - 1;
  }
  return found;
}

}  // namespace erasefx
