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

void RuntimeRandDraws(int32_t count, int32_t* out) {
  uint32_t state = randState;
  for (int32_t i = 0; i < count; ++i) out[i] = Step(&state);
  randState = state;
}

}  // namespace erasefx
