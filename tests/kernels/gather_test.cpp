// Row gathers at every SIMD level: stepped quotients equal the divisions
// they replace, and a gather through runs leaves every output byte as its
// index names, also where blocks overshoot a run, and nothing past the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "kernels/gather.h"
#include "tests/support/simd_levels.h"

namespace erasefx {
namespace {

using testing::AvailableSimdLevels;
using testing::ScopedSimdLevel;

struct QuotientCase {
  int64_t first;
  int32_t step;
  int32_t divisor;
  int32_t count;
};

TEST(FillQuotients, EveryLevelEqualsTheDivisions) {
  // Scaled rows of Turn's kind (step W, divisor L, L above and below W),
  // exact steps, a step of 0 and counts around the eight lanes.
  const QuotientCase cases[] = {
      {1920, 1920, 1922, 1920},
      {0, 1920, 1638, 1638},
      {5 * 640, 640, 97, 97},
      {0, 7, 7, 30},
      {3, 0, 5, 9},
      {0, 1, 1, 1},
      {123456789, 1000, 999, 7},
      {0, 1048576, 1048575, 17},
  };
  for (SimdLevel level : AvailableSimdLevels()) {
    const ScopedSimdLevel scoped(level);
    for (const QuotientCase& c : cases) {
      std::vector<int32_t> out(static_cast<size_t>(c.count) + 1, -7);
      FillQuotients(c.first, c.step, c.divisor, c.count, out.data());
      for (int32_t i = 0; i < c.count; ++i) {
        ASSERT_EQ(out[i], (c.first + int64_t{i} * c.step) / c.divisor)
            << SimdLevelName(level) << " first " << c.first << " step " << c.step
            << " divisor " << c.divisor << " at " << i;
      }
      EXPECT_EQ(out[c.count], -7) << "wrote past the run";
    }
  }
}

TEST(FillQuotients, KnownColumnsOfAWidenedRow) {
  // A 1920-pixel row drawn 1922 wide from E = -1: x = 0 takes column
  // 1920 / 1922 = 0, x = 1919 takes 1920 x 1920 / 1922 = 1918.
  std::vector<int32_t> columns(1920);
  for (SimdLevel level : AvailableSimdLevels()) {
    const ScopedSimdLevel scoped(level);
    FillQuotients(1920, 1920, 1922, 1920, columns.data());
    EXPECT_EQ(columns[0], 0);
    EXPECT_EQ(columns[960], 960);
    EXPECT_EQ(columns[1919], 1918);
  }
}

// Indices of a row of `sourceSize` bytes scaled to `count` bytes.
std::vector<int32_t> ScaledIndices(int32_t count, int32_t sourceSize) {
  std::vector<int32_t> index(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    index[i] = static_cast<int32_t>(int64_t{i} * sourceSize / count);
  }
  return index;
}

TEST(Gather, EveryLevelCopiesTheNamedBytesAndStopsAtTheRun) {
  std::mt19937 random(21);
  std::vector<uint8_t> source(700);
  for (uint8_t& b : source) b = static_cast<uint8_t>(random());
  std::vector<int32_t> shuffled(200);
  for (int32_t& i : shuffled) i = static_cast<int32_t>(random() % 700);
  const std::vector<std::vector<int32_t>> indexSets = {
      ScaledIndices(700, 700),  // one long run
      ScaledIndices(650, 700),  // runs of about 13, blocks overshoot
      ScaledIndices(700, 650),  // repeats break the runs
      ScaledIndices(90, 700),   // no runs at all
      ScaledIndices(5, 5),      // shorter than a block
      shuffled,
  };
  for (SimdLevel level : AvailableSimdLevels()) {
    const ScopedSimdLevel scoped(level);
    for (const std::vector<int32_t>& index : indexSets) {
      const int32_t count = static_cast<int32_t>(index.size());
      GatherRuns runs;
      runs.Build(index.data(), count);
      std::vector<uint8_t> out(index.size() + 64, 0xA5);
      Gather(runs, index.data(), source.data(), 700, out.data());
      for (int32_t i = 0; i < count; ++i) {
        ASSERT_EQ(out[i], source[index[i]])
            << SimdLevelName(level) << " count " << count << " at " << i;
      }
      EXPECT_TRUE(std::all_of(out.begin() + count, out.end(), [](uint8_t b) {
        return b == 0xA5;
      })) << "wrote past the run";
    }
  }
}

}  // namespace
}  // namespace erasefx
