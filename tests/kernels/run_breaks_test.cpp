// Where runs of equal values break: every break position, runs of one lane,
// at every vector level.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "kernels/run_breaks.h"
#include "tests/support/simd_levels.h"

namespace erasefx {
namespace {

using testing::AvailableSimdLevels;
using testing::ScopedSimdLevel;

std::vector<int32_t> Breaks(const std::vector<int32_t>& a) {
  std::vector<int32_t> breaks(a.size() + 1, -99);
  const int32_t n =
      FindRunBreaks(a.data(), static_cast<int32_t>(a.size()), breaks.data());
  EXPECT_EQ(breaks[static_cast<size_t>(std::max(n, 0))], -99)
      << "wrote past the breaks";
  breaks.resize(static_cast<size_t>(n));
  return breaks;
}

TEST(FindRunBreaks, KnownRows) {
  struct Case {
    std::vector<int32_t> a, breaks;
  };
  const Case cases[] = {
      {{}, {}},
      {{5}, {}},
      {{5, 5, 5}, {}},
      {{5, 6, 6, 6, 7}, {1, 4}},
      {{5, 5, 6, 6, 5}, {2, 4}},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 4, 5, 6, 7, 8}},
      {{-1, -1, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4}, {2, 11}},
  };
  for (SimdLevel level : AvailableSimdLevels()) {
    const ScopedSimdLevel forced(level);
    for (const Case& c : cases) {
      EXPECT_EQ(Breaks(c.a), c.breaks)
          << SimdLevelName(level) << " size " << c.a.size();
    }
  }
}

// Random rows of every length up to 70 with runs of random lengths: each
// level finds the breaks the plain level finds, and those are exactly the
// places where the value changes.
TEST(FindRunBreaks, EveryLevelFindsThePlainBreaks) {
  std::mt19937 rng(5);
  for (int32_t count = 0; count <= 70; ++count) {
    std::vector<int32_t> a, expected;
    for (int32_t i = 0; i < count; ++i) {
      const bool change = i > 0 && rng() % 4 == 0;
      a.push_back(i == 0 ? 7 : a.back() + (change ? (rng() % 2 ? 1 : -1) : 0));
      if (i > 0 && a[i] != a[i - 1]) expected.push_back(i);
    }
    for (SimdLevel level : AvailableSimdLevels()) {
      const ScopedSimdLevel forced(level);
      EXPECT_EQ(Breaks(a), expected) << SimdLevelName(level) << " count " << count;
    }
  }
}

}  // namespace
}  // namespace erasefx
