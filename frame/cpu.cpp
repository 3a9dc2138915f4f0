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
#elif defined(__aarch64__) || defined(_M_ARM64)
  return SimdLevel::kNeon;  // Advanced SIMD is part of the architecture
#else
  return SimdLevel::kPlain;
#endif
}

// Where a level stands: its processor family and its step on that family's
// ladder. Plain belongs to every family.
enum class Family { kAny, kX86, kWasm, kArm };
struct Step {
  Family family;
  int rung;
};

Step StepOf(SimdLevel level) {
  switch (level) {
    case SimdLevel::kPlain: return {Family::kAny, 0};
    case SimdLevel::kSse2: return {Family::kX86, 1};
    case SimdLevel::kAvx2: return {Family::kX86, 2};
    case SimdLevel::kSimd128: return {Family::kWasm, 1};
    case SimdLevel::kNeon: return {Family::kArm, 1};
  }
  return {Family::kAny, 0};
}

}  // namespace

SimdLevel ProcessorSimdLevel() {
  // A function-local static: detection runs on the first call, and concurrent first callers wait
  // for it.
  static const SimdLevel level = DetectProcessorLevel();
  return level;
}

SimdLevel ClampToProcessor(SimdLevel level) {
  const SimdLevel processor = ProcessorSimdLevel();
  const Step asked = StepOf(level);
  const Step has = StepOf(processor);
  if (asked.family != Family::kAny && asked.family != has.family) {
    return SimdLevel::kPlain;  // (the families meet only at plain)
  }
  return asked.rung < has.rung ? level : processor;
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
  if (std::strcmp(text, "neon") == 0) return ClampToProcessor(SimdLevel::kNeon);
  return ProcessorSimdLevel();
}

const char* SimdLevelName(SimdLevel level) {
  switch (level) {
    case SimdLevel::kPlain: return "plain";
    case SimdLevel::kSse2: return "sse2";
    case SimdLevel::kAvx2: return "avx2";
    case SimdLevel::kSimd128: return "simd128";
    case SimdLevel::kNeon: return "neon";
  }
  return "plain";
}

}  // namespace erasefx
