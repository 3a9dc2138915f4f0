#include "frame/cpu.h"

#include <atomic>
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
#else
  return SimdLevel::kPlain;
#endif
}

SimdLevel Lower(SimdLevel a, SimdLevel b) {
  return static_cast<int>(a) < static_cast<int>(b) ? a : b;
}

// ERASEFX_SIMD, or the processor's level when it is unset or unknown.
SimdLevel RequestedLevel(SimdLevel processor) {
  const char* text = std::getenv("ERASEFX_SIMD");
  if (text == nullptr) return processor;
  if (std::strcmp(text, "plain") == 0) return SimdLevel::kPlain;
  if (std::strcmp(text, "sse2") == 0) return Lower(SimdLevel::kSse2, processor);
  if (std::strcmp(text, "avx2") == 0) return Lower(SimdLevel::kAvx2, processor);
  return processor;
}

std::atomic<int>& ActiveLevelSlot() {
  static std::atomic<int> slot{
      static_cast<int>(RequestedLevel(ProcessorSimdLevel()))};
  return slot;
}

}  // namespace

SimdLevel ProcessorSimdLevel() {
  static const SimdLevel level = DetectProcessorLevel();
  return level;
}

SimdLevel ActiveSimdLevel() {
  return static_cast<SimdLevel>(ActiveLevelSlot().load(std::memory_order_relaxed));
}

void ForceSimdLevel(SimdLevel level) {
  ActiveLevelSlot().store(static_cast<int>(Lower(level, ProcessorSimdLevel())),
                          std::memory_order_relaxed);
}

const char* SimdLevelName(SimdLevel level) {
  switch (level) {
    case SimdLevel::kPlain: return "plain";
    case SimdLevel::kSse2: return "sse2";
    case SimdLevel::kAvx2: return "avx2";
  }
  return "plain";
}

}  // namespace erasefx
