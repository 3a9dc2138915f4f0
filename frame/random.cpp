#include "frame/random.h"

namespace erasefx {

namespace {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
// The WebAssembly module runs on one thread: one state per module instance.
uint32_t randState = kRandFirstState;
#else
// In the static TLS block rather than the per-library dynamic one: the parallel
// library's worker threads draw too, and static TLS costs no allocation on
// their first draw and nothing to walk when the process ends with them alive.
#if defined(__GNUC__) && !defined(_WIN32)
__attribute__((tls_model("initial-exec")))
#endif
thread_local uint32_t randState = kRandFirstState;
#endif
}  // namespace

namespace {
inline int32_t Step(uint32_t* state) {
  return RandValue(*state = NextRandState(*state));
}
}  // namespace

int32_t RuntimeRand() { return Step(&randState); }

uint32_t RuntimeRandState() { return randState; }
void SetRuntimeRandState(uint32_t state) { randState = state; }

namespace {
// The rule applied kLeap times at once: state * a + c, both modulo 2^32.
constexpr int32_t kLeap = 8;
constexpr RandLeap kEight = RandLeapOf(kLeap);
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
      state = NextRandState(state);
      lanes[k] = state;
    }
    for (; i + kLeap <= count; i += kLeap) {
      state = lanes[kLeap - 1];  // the last state drawn so far
      for (int32_t k = 0; k < kLeap; ++k) {
        out[i + k] = RandValue(lanes[k]);
        lanes[k] = lanes[k] * kEight.a + kEight.c;
      }
    }
  }
  for (; i < count; ++i) out[i] = Step(&state);
  randState = state;
}

}  // namespace erasefx
