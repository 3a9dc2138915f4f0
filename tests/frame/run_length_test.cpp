// The length of the leading run of lanes that agree with the first: every
// break position, either array breaking, at every vector level.
#include <gtest/gtest.h>

#include <vector>

#include "frame/run_length.h"
#include "tests/support/simd_levels.h"

namespace erasefx {
namespace {

using testing::AvailableSimdLevels;
using testing::ScopedSimdLevel;

TEST(LeadingRunLength, EmptyAndSingle) {
  const int32_t a[1] = {5}, b[1] = {-3};
  for (SimdLevel level : AvailableSimdLevels()) {
    const ScopedSimdLevel forced(level);
    EXPECT_EQ(LeadingRunLength(a, b, 0), 0);
    EXPECT_EQ(LeadingRunLength(a, b, 1), 1);
  }
}

// A run of `length` lanes out of `count`, broken in a, in b or in both.
TEST(LeadingRunLength, EveryBreakPositionAtEveryLevel) {
  for (int32_t count = 1; count <= 37; ++count) {
    for (int32_t length = 1; length <= count; ++length) {
      for (int breaker = 0; breaker < 3; ++breaker) {
        std::vector<int32_t> a(static_cast<size_t>(count), 42), b(static_cast<size_t>(count), -7);
        if (length < count) {
          if (breaker != 1) a[static_cast<size_t>(length)] = 43;
          if (breaker != 0) b[static_cast<size_t>(length)] = -8;
        }
        for (SimdLevel level : AvailableSimdLevels()) {
          const ScopedSimdLevel forced(level);
          EXPECT_EQ(LeadingRunLength(a.data(), b.data(), count), length)
              << SimdLevelName(level) << " count " << count << " breaker " << breaker;
        }
      }
    }
  }
}

// Lanes after the break that agree again do not extend the run.
TEST(LeadingRunLength, StopsAtTheFirstBreak) {
  std::vector<int32_t> a(20, 1), b(20, 2);
  a[9] = 0;
  for (SimdLevel level : AvailableSimdLevels()) {
    const ScopedSimdLevel forced(level);
    EXPECT_EQ(LeadingRunLength(a.data(), b.data(), 20), 9) << SimdLevelName(level);
  }
}

}  // namespace
}  // namespace erasefx
