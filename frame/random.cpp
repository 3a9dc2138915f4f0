#include "frame/random.h"

namespace erasefx {

namespace {
// In the static TLS block rather than the per-library dynamic one: the parallel
// library's worker threads draw too, and static TLS costs no allocation on
// their first draw and nothing to walk when the process ends with them alive.
#if defined(__GNUC__) && !defined(_WIN32)
__attribute__((tls_model("initial-exec")))
#endif
thread_local uint32_t randState = 1;
}  // namespace

namespace {
inline int32_t Step(uint32_t* state) {
  *state = *state * 214013u + 2531011u;
  return static_cast<int32_t>((*state >> 16) & 0x7FFFu);
}
}  // namespace

int32_t RuntimeRand() { return Step(&randState); }

namespace {
// The rule applied kLeap times at once: state * a + c, both modulo 2^32.
constexpr int32_t kLeap = 8;
struct Leap {
  uint32_t a = 1;
  uint32_t c = 0;
};
constexpr Leap LeapOf(int32_t steps) {
  Leap leap;
  for (int32_t i = 0; i < steps; ++i) {
    leap.a = leap.a * 214013u;
    leap.c = leap.c * 214013u + 2531011u;
  }
  return leap;
}
constexpr Leap kEight = LeapOf(kLeap);

inline int32_t Value(uint32_t state) {
  return static_cast<int32_t>((state >> 16) & 0x7FFFu);
}
}  // namespace

// Each step depends on the one before, so a long batch runs as eight
// interleaved sequences, each leaping eight draws at a time: the same
// states in the same order, with eight independent multiplications.
void RuntimeRandDraws(int32_t count, int32_t* out) {
  uint32_t state = randState;
  int32_t i = 0;
  if (count >= 2 * kLeap) {
    uint32_t lanes[kLeap];  // the states of draws i to i + 7
    for (int32_t k = 0; k < kLeap; ++k) {
      state = state * 214013u + 2531011u;
      lanes[k] = state;
    }
    for (; i + kLeap <= count; i += kLeap) {
      state = lanes[kLeap - 1];  // the last state drawn so far
      for (int32_t k = 0; k < kLeap; ++k) {
        out[i + k] = Value(lanes[k]);
        lanes[k] = lanes[k] * kEight.a + kEight.c;
      }
    }
  }
  for (; i < count; ++i) out[i] = Step(&state);
  randState = state;
}

}  // namespace erasefx
