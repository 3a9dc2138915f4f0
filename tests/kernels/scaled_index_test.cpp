// Source indices of a position scaled about per-lane centres: known values,
// the bounds test, and the same indices at every vector level.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "kernels/scaled_index.h"
#include "tests/support/simd_levels.h"

namespace erasefx {
namespace {

using testing::AvailableSimdLevels;
using testing::ScopedSimdLevel;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct Lane {
  float scale, centre;
  int32_t index;  // at position 10 with last 99
};

// (10 - c) * s + c, truncated; -1 outside [0, 99].
const Lane kLanes[] = {
    {0.5f, 4.0f, 7},                        // 7
    {1.0f, 0.0f, 10},                       // the identity
    {0.9f, 540.0f, 63},                     // 63.0, just inside
    {2.0f, 0.0f, 20},   {0.0f, -1.0f, -1},  // the "no leaf" encoding: always -1
    {-1.0f, 0.0f, -1},                      // -10
    {10.0f, 0.0f, -1},                      // 100 > 99
    {0.5f, 188.0f, 99},                     // 99.0: the last row is inside
    {kNaN, 1.0f, -1},   {1.0f, kNaN, -1},
    {kInf, 0.0f, -1},   {0.95f, 0.0f, 9},  // 9.5 truncates
    {0.0f, 0.0f, 0},                       // exactly 0 is inside
    {1e-30f, 0.0f, 0},  {0.0f, -0.0f, 0},  // -0 is inside and truncates to 0
};

TEST(ScaledIndices, KnownLanesAtEveryLevel) {
  std::vector<float> scale, centre;
  std::vector<int32_t> expected;
  for (const Lane& lane : kLanes) {
    scale.push_back(lane.scale);
    centre.push_back(lane.centre);
    expected.push_back(lane.index);
  }
  for (SimdLevel level : AvailableSimdLevels()) {
    const ScopedSimdLevel forced(level);
    std::vector<int32_t> index(expected.size(), 12345);
    ScaledIndices(10.0f, scale.data(), centre.data(),
                  static_cast<int32_t>(index.size()), 99.0f, index.data());
    EXPECT_EQ(index, expected) << SimdLevelName(level);
  }
}

}  // namespace
}  // namespace erasefx
