// The plug-in's pseudo-random source, drawn by Wind and CrossZoom. It behaves
// like the platform runtime's rand(): values 0 to 32767 from the classic
// linear congruential rule, one state per thread so threads never race, and
// never seeded by the plug-in (a thread's first draw starts from state 1).
#pragma once

#include <cstdint>

namespace erasefx {

inline constexpr int32_t kRandMax = 32767;

int32_t RuntimeRand();

}  // namespace erasefx
