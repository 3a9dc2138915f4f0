// The three integer blend rules. A and B are 8-bit samples, w the weight of A
// from 0 to 255; products are computed in 32-bit signed integers.
#pragma once

#include <cstdint>

namespace erasefx {

// n / 255 for 0 <= n <= 65535 (every product of two bytes), without a
// division: exact over that range, and cheap enough to vectorise.
constexpr uint32_t Div255(uint32_t n) { return (n * 32897u) >> 23; }

// A*w/255 + B*(255-w)/255, each quotient truncated. w = 255 gives A exactly.
inline uint8_t BlendDiv255(int32_t a, int32_t b, int32_t w) {
  return static_cast<uint8_t>(Div255(static_cast<uint32_t>(a * w)) +
                              Div255(static_cast<uint32_t>(b * (255 - w))));
}

// Div255 in 16-bit lanes, so that eight samples fit one vector register:
// the high half of n * 32897 (one vector instruction), shifted by 7.
constexpr uint16_t Div255Narrow(uint16_t n) {
  return static_cast<uint16_t>(static_cast<uint16_t>((uint32_t{n} * 32897u) >> 16) >>
                               7);
}

// The /255 blend over a run of samples, each with its own weight of A.
inline void BlendRowDiv255(uint8_t* __restrict out, const uint8_t* __restrict a,
                           const uint8_t* __restrict b,
                           const uint8_t* __restrict weights, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const uint16_t w = weights[i];
    const uint16_t fromA = static_cast<uint16_t>(a[i] * w);
    const uint16_t fromB = static_cast<uint16_t>(b[i] * (255 - w));
    out[i] = static_cast<uint8_t>(Div255Narrow(fromA) + Div255Narrow(fromB));
  }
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
