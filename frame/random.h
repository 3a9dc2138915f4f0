// The plug-in's pseudo-random source, drawn by Wind and CrossZoom. It behaves
// like the platform runtime's rand(): values 0 to 32767 from the classic
// linear congruential rule, one state per thread so threads never race, and
// never seeded by the plug-in (a thread's first draw starts from state 1).
#pragma once

#include <cstdint>

namespace erasefx {

inline constexpr int32_t kRandMax = 32767;

int32_t RuntimeRand();

// The calling thread's generator state, and the one it starts from: for
// batch draws elsewhere (kernels/random_percents.h) that leave it as their
// draws one by one would, and for a host that wants a frame drawn as on a
// fresh thread without one (the WebAssembly module has a single thread).
inline constexpr uint32_t kRandFirstState = 1;
uint32_t RuntimeRandState();
void SetRuntimeRandState(uint32_t state);

// count draws of RuntimeRand, in order, into out: the same values and the
// same state afterwards as count calls, without a call per draw.
void RuntimeRandDraws(int32_t count, int32_t* out);

// The rule: the state after `state`, and the value a state gives.
constexpr uint32_t NextRandState(uint32_t state) {
  return state * 214013u + 2531011u;
}
constexpr int32_t RandValue(uint32_t state) {
  return static_cast<int32_t>((state >> 16) & 0x7FFFu);
}

// The rule applied `steps` times at once: state * a + c, both modulo 2^32.
// Formed by squaring, so a leap over a whole picture's draws costs a few
// dozen multiplications: a band of a picture can start drawing where the
// draws before it would have left the generator, without making them.
struct RandLeap {
  uint32_t a = 1;
  uint32_t c = 0;

  constexpr uint32_t From(uint32_t state) const { return state * a + c; }
};
constexpr RandLeap RandLeapOf(uint64_t steps) {
  RandLeap leap;                      // no step yet
  RandLeap power{214013u, 2531011u};  // one step, then 2, 4, 8, ...
  for (; steps != 0; steps >>= 1) {
    if ((steps & 1u) != 0)
      leap = RandLeap{power.a * leap.a, power.a * leap.c + power.c};
    power = RandLeap{power.a * power.a, power.a * power.c + power.c};
  }
  return leap;
}

// The state `steps` draws after `state`.
constexpr uint32_t LeapRandState(uint32_t state, uint64_t steps) {
  return RandLeapOf(steps).From(state);
}

}  // namespace erasefx
