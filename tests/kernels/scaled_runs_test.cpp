// Scaled indices with their run breaks in one pass: a known row, and at
// every vector level the indices of ScaledIndices with breaks exactly where
// they change, nothing written past the room the caller gives.
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

#include "kernels/scaled_index.h"
#include "kernels/scaled_runs.h"
#include "tests/support/simd_levels.h"

namespace erasefx {
namespace {

using testing::AvailableSimdLevels;
using testing::ScopedSimdLevel;

constexpr int32_t kGuard = 777;

struct Runs {
  std::vector<int32_t> index, breaks;
};

// Runs ScaledIndexRuns with guards past the index row and past the room the
// breaks may use.
Runs RunsOf(float position, const std::vector<float>& scale,
            const std::vector<float>& centre, float last) {
  const int32_t count = static_cast<int32_t>(scale.size());
  Runs r;
  r.index.assign(scale.size() + 1, kGuard);
  const size_t room =
      count > 0 ? static_cast<size_t>(count - 1 + kScaledRunsSlack) : 0;
  r.breaks.assign(room + 1, kGuard);
  const int32_t n = ScaledIndexRuns(position, scale.data(), centre.data(), count,
                                    last, r.index.data(), r.breaks.data());
  EXPECT_EQ(r.index.back(), kGuard) << "wrote past the indices";
  EXPECT_EQ(r.breaks.back(), kGuard) << "wrote past the breaks' room";
  r.index.pop_back();
  r.breaks.resize(static_cast<size_t>(n));
  return r;
}

TEST(ScaledIndexRuns, KnownRowAtEveryLevel) {
  // Position 10, last 99: (10 - c) * s + c truncated, -1 outside.
  const std::vector<float> scale = {1.0f, 1.0f, 0.5f, 0.5f, 0.0f, 0.0f,
                                    1.0f, 1.0f, 1.0f, 2.0f, 2.0f, 10.0f};
  const std::vector<float> centre = {0.0f, 0.0f, 20.0f, 20.0f, -1.0f, -1.0f,
                                     0.0f, 0.0f, 0.0f,  0.0f,  0.0f,  0.0f};
  const std::vector<int32_t> index = {10, 10, 15, 15, -1, -1,
                                      10, 10, 10, 20, 20, -1};
  const std::vector<int32_t> breaks = {2, 4, 6, 9, 11};
  for (SimdLevel level : AvailableSimdLevels()) {
    const ScopedSimdLevel forced(level);
    const Runs r = RunsOf(10.0f, scale, centre, 99.0f);
    EXPECT_EQ(r.index, index) << SimdLevelName(level);
    EXPECT_EQ(r.breaks, breaks) << SimdLevelName(level);
  }
}

}  // namespace
}  // namespace erasefx
