// Running code at every vector level the processor has, for tests that hold
// the levels of a kernel or a renderer to the same results.
#pragma once

#include <vector>

#include "frame/cpu.h"

namespace erasefx::testing {

// Plain first, then every level up to the processor's own.
inline std::vector<SimdLevel> AvailableSimdLevels() {
  std::vector<SimdLevel> levels;
  for (SimdLevel level : {SimdLevel::kPlain, SimdLevel::kSse2, SimdLevel::kAvx2}) {
    if (static_cast<int>(level) <= static_cast<int>(ProcessorSimdLevel())) {
      levels.push_back(level);
    }
  }
  return levels;
}

// Forces a level for its lifetime and puts back the one in force before.
class ScopedSimdLevel {
 public:
  explicit ScopedSimdLevel(SimdLevel level) : previous_(ActiveSimdLevel()) {
    ForceSimdLevel(level);
  }
  ~ScopedSimdLevel() { ForceSimdLevel(previous_); }
  ScopedSimdLevel(const ScopedSimdLevel&) = delete;
  ScopedSimdLevel& operator=(const ScopedSimdLevel&) = delete;

 private:
  SimdLevel previous_;
};

}  // namespace erasefx::testing
