// Running a kernel at every SIMD level the processor has, so each vector
// path can be held to the plain one byte for byte.
#pragma once

#include <vector>

#include "kernels/table.h"

namespace erasefx::testing {

// plain, then every higher level of the processor's family up to its own.
inline std::vector<SimdLevel> AvailableSimdLevels() {
  std::vector<SimdLevel> levels;
  for (SimdLevel level : {SimdLevel::kPlain, SimdLevel::kSse2, SimdLevel::kAvx2,
                          SimdLevel::kSimd128, SimdLevel::kNeon}) {
    if (ClampToProcessor(level) == level) levels.push_back(level);
  }
  return levels;
}

// Holds the process at one level for a scope (the kernel table refilled for
// it), then returns it to the one in force before.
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
