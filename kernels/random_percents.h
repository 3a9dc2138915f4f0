// CrossZoom's jitter: batches of rand() % 100 from the plug-in's
// pseudo-random source (frame/random.h), the same values and the same state
// afterwards as one call per draw. Plain here; sixteen draws at once in
// kernels/x86/random_percents_avx2.cpp.
#pragma once

#include <cstdint>

namespace erasefx {

// count draws of RuntimeRand() % 100, in order, into out as bytes.
void RuntimeRandPercents(int32_t count, uint8_t* out);

// v % 100 for v from 0 to 32767 (every draw), as (v * 5243) >> 19: exact
// over that range.
constexpr uint8_t RandPercent(int32_t v) {
  return static_cast<uint8_t>(
      v - 100 * static_cast<int32_t>((static_cast<uint32_t>(v) * 5243u) >> 19));
}

// The same from a state the caller holds: count draws from *state into out,
// leaving *state after the last (the generator's own state is not touched).
void RandPercentsFrom(uint32_t* state, int32_t count, uint8_t* out);

// count draws from *state into out, leaving *state after the last.
void RandPercentsPlain(int32_t count, uint8_t* out, uint32_t* state);

}  // namespace erasefx
