// Which vector instructions the processor offers the kernels, read once per
// process. Every level computes the same IEEE operations in the same order,
// so each gives the same bytes; the level only decides how many lanes run
// at once. The kernel table (kernels/table.h) is filled from it.
#pragma once

namespace erasefx {

enum class SimdLevel {
  kPlain,  // one sample at a time, any processor
  kSse2,   // 4 float lanes (every x86-64 processor)
  kAvx2,   // 8 float lanes, chosen when the processor has AVX2
  // WebAssembly's 128-bit vectors, 4 float lanes: a family of its own, so
  // it is above plain and beside (not above or below) the x86 levels.
  kSimd128,
  kNeon,  // 4 float lanes (every 64-bit ARM processor)
};

// The best level the processor has, ignoring ERASEFX_SIMD.
SimdLevel ProcessorSimdLevel();

// The processor's level, lowered by the environment variable ERASEFX_SIMD
// (plain, sse2, avx2, simd128 or neon), so tests and benchmarks can hold
// every path to the same bytes; a level the processor lacks is never chosen.
SimdLevel RequestedSimdLevel();

// The lower of `level` and the processor's. The levels form one ladder per
// processor family (plain, sse2, avx2 on x86-64; plain, simd128 on
// WebAssembly; plain, neon on 64-bit ARM), which meet at plain: a level of
// another family than the processor's gives plain.
SimdLevel ClampToProcessor(SimdLevel level);

const char* SimdLevelName(SimdLevel level);

}  // namespace erasefx
