#include "bench/baseline.h"

#include <cstring>

namespace erasefx::bench {

// One clone per vector width the machine may have; the loader picks the
// widest the processor supports, as the C library does for memcpy.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__)
#define ERASEFX_BENCH_CLONES \
  __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define ERASEFX_BENCH_CLONES
#endif

ERASEFX_BENCH_CLONES
void ReadTwoWriteOne(uint8_t* __restrict out, const uint8_t* __restrict from,
                     const uint8_t* __restrict to, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) {
    out[i] = from[i] > to[i] ? from[i] : to[i];
  }
}

void CopyOne(uint8_t* out, const uint8_t* from, size_t bytes) {
  std::memcpy(out, from, bytes);
}

}  // namespace erasefx::bench
