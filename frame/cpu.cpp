#include "frame/cpu.h"

#include <cstdlib>
#include <cstring>

namespace erasefx {
namespace {

SimdLevel DetectProcessorLevel() {
#if defined(__x86_64__) || defined(_M_X64)
#if defined(__GNUC__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return SimdLevel::kAvx2;
#endif
  return SimdLevel::kSse2;
#elif defined(__wasm_simd128__)
  return SimdLevel::kSimd128;
#else
  return SimdLevel::kPlain;
#endif
}

}  // namespace

SimdLevel ProcessorSimdLevel() {
  static const SimdLevel level = DetectProcessorLevel();
  return level;
}

SimdLevel ClampToProcessor(SimdLevel level) {
  const SimdLevel processor = ProcessorSimdLevel();
  if (level == processor) return level;
  if (level == SimdLevel::kSimd128 || processor == SimdLevel::kSimd128) {
    return SimdLevel::kPlain;  // (the families meet only at plain)
  }
  return static_cast<int>(level) < static_cast<int>(processor) ? level : processor;
}

// ERASEFX_SIMD, or the processor's level when it is unset or unknown.
SimdLevel RequestedSimdLevel() {
  const char* text = std::getenv("ERASEFX_SIMD");
  if (text == nullptr) return ProcessorSimdLevel();
  if (std::strcmp(text, "plain") == 0) return SimdLevel::kPlain;
  if (std::strcmp(text, "sse2") == 0) return ClampToProcessor(SimdLevel::kSse2);
  if (std::strcmp(text, "avx2") == 0) return ClampToProcessor(SimdLevel::kAvx2);
  if (std::strcmp(text, "simd128") == 0)
    return ClampToProcessor(SimdLevel::kSimd128);
  return ProcessorSimdLevel();
}

const char* SimdLevelName(SimdLevel level) {
  switch (level) {
    case SimdLevel::kPlain: return "plain";
    case SimdLevel::kSse2: return "sse2";
    case SimdLevel::kAvx2: return "avx2";
    case SimdLevel::kSimd128: return "simd128";
  }
  return "plain";
}

}  // namespace erasefx
