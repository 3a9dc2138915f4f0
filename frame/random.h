// The plug-in's pseudo-random source, drawn by Wind and CrossZoom. It behaves
// like the platform runtime's rand(): values 0 to 32767 from the classic
// linear congruential rule, one state per thread so threads never race, and
// never seeded by the plug-in (a thread's first draw starts from state 1).
#pragma once

#include <cstdint>

namespace erasefx {

inline constexpr int32_t kRandMax = 32767;

int32_t RuntimeRand();

// The calling thread's generator state, and the one it starts from. A host
// that wants a frame drawn as on a fresh thread, without one (the
// WebAssembly module has a single thread), sets the first state back.
inline constexpr uint32_t kRandFirstState = 1;
uint32_t RuntimeRandState();
void SetRuntimeRandState(uint32_t state);

// count draws of RuntimeRand, in order, into out: the same values and the
// same state afterwards as count calls, without a call per draw.
void RuntimeRandDraws(int32_t count, int32_t* out);

// count draws of RuntimeRand() % 100, in order, into out as bytes: the same
// values and the same state afterwards as count calls. Where the processor
// has AVX2 (and ActiveSimdLevel allows it) sixteen draws are formed at once.
void RuntimeRandPercents(int32_t count, uint8_t* out);

}  // namespace erasefx
