// The length of a run of lanes that agree with the first one, for renderers
// that turn per-pixel source positions into block copies. Every level of
// frame/cpu.h gives the same length.
#pragma once

#include <cstdint>

#include "frame/cpu.h"

namespace erasefx {

// The number of leading i < count with a[i] == a[0] and b[i] == b[0]:
// 0 for count <= 0, otherwise at least 1.
int32_t LeadingRunLength(const int32_t* a, const int32_t* b, int32_t count);

}  // namespace erasefx
