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

int32_t RuntimeRand() {
  randState = randState * 214013u + 2531011u;
  return static_cast<int32_t>((randState >> 16) & 0x7FFFu);
}

}  // namespace erasefx
