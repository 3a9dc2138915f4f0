// The three integer blend rules. A and B are 8-bit samples, w the weight of A
// from 0 to 255; products are computed in 32-bit signed integers.
#pragma once

#include <cstdint>

namespace erasefx {

// A*w/255 + B*(255-w)/255, each quotient truncated. w = 255 gives A exactly.
inline uint8_t BlendDiv255(int32_t a, int32_t b, int32_t w) {
  return static_cast<uint8_t>(a * w / 255 + b * (255 - w) / 255);
}

// ((A*w) >> 8) + ((B*(255-w)) >> 8). w = 255 gives A - 1 for A >= 1.
inline uint8_t BlendShift8(int32_t a, int32_t b, int32_t w) {
  return static_cast<uint8_t>(((a * w) >> 8) + ((b * (255 - w)) >> 8));
}

// (A*w + B*(255-w)) >> 8.
inline uint8_t BlendSummedShift8(int32_t a, int32_t b, int32_t w) {
  return static_cast<uint8_t>((a * w + b * (255 - w)) >> 8);
}

}  // namespace erasefx
