// Which vector instructions the renderers' kernels may use, decided once per
// process. Every level computes the same IEEE operations in the same order,
// so each gives the same bytes; the level only decides how many lanes run
// at once.
#pragma once

namespace erasefx {

enum class SimdLevel {
  kPlain,  // one sample at a time, any processor
  kSse2,   // 4 float lanes (every x86-64 processor)
  kAvx2,   // 8 float lanes, chosen when the processor has AVX2
};

// The best level this processor runs, read once. The environment variable
// ERASEFX_SIMD (plain, sse2 or avx2) lowers it, so tests and benchmarks can
// hold every path to the same bytes; a level the processor lacks is never
// chosen.
SimdLevel ActiveSimdLevel();

// The best level the processor has, ignoring ERASEFX_SIMD.
SimdLevel ProcessorSimdLevel();

// For tests: the level in force until the next call, clamped to what the
// processor has. Not thread-safe; call it before rendering.
void ForceSimdLevel(SimdLevel level);

const char* SimdLevelName(SimdLevel level);

}  // namespace erasefx
