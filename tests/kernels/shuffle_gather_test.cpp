// The planned gather: known index lists shrunk by various factors, lists
// with unused entries, lists that reach the end of the source row, and
// lists too spread out for the shuffles, each over whole and partial
// ranges at every vector level; only the range's bytes are written.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kernels/shuffle_gather.h"
#include "tests/support/simd_levels.h"

namespace erasefx {
namespace {

using testing::AvailableSimdLevels;
using testing::ScopedSimdLevel;

constexpr uint8_t kUntouched = 0xEE;

// Index i of a row shrunk `factor` times about `centre`, or -1 outside it.
std::vector<int32_t> ShrunkIndex(int32_t count, float factor, int32_t sourceSize) {
  std::vector<int32_t> index;
  const float centre = static_cast<float>(count / 2);
  for (int32_t i = 0; i < count; ++i) {
    const float at = (static_cast<float>(i) - centre) * factor + centre;
    index.push_back(at >= 0.0f && at <= static_cast<float>(sourceSize - 1)
                        ? static_cast<int32_t>(at)
                        : -1);
  }
  return index;
}

struct Case {
  const char* name;
  std::vector<int32_t> index;
  int32_t sourceSize;
};

std::vector<Case> Cases() {
  std::vector<int32_t> spread;  // 17 bytes apart: five windows a block
  for (int32_t i = 0; i < 40; ++i) spread.push_back((i * 17) % 700);
  std::vector<int32_t> tail;  // the last bytes of a short row
  for (int32_t i = 0; i < 48; ++i) tail.push_back(40 + i / 3);
  return {
      {"identity", ShrunkIndex(100, 1.0f, 100), 100},
      {"shrunk 1.37", ShrunkIndex(300, 1.37f, 300), 300},
      {"shrunk 2", ShrunkIndex(300, 2.0f, 300), 300},
      {"shrunk 3", ShrunkIndex(333, 3.0f, 333), 333},
      {"shrunk 3, odd source", ShrunkIndex(200, 2.999f, 161), 161},
      {"spread", spread, 700},
      {"end of a short row", tail, 56},
      {"row shorter than a window",
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9, 9, 9, 9},
       10},
  };
}

std::vector<uint8_t> Source(int32_t size) {
  std::vector<uint8_t> source;
  for (int32_t i = 0; i < size; ++i)
    source.push_back(static_cast<uint8_t>(i * 7 + 3));
  return source;
}

// Every range over the list whose entries are all used.
TEST(ShuffleGather, EveryRangeGathersItsBytesOnly) {
  for (const Case& c : Cases()) {
    const int32_t count = static_cast<int32_t>(c.index.size());
    const std::vector<uint8_t> source = Source(c.sourceSize);
    ShuffleGather gather;
    gather.Build(c.index.data(), count, c.sourceSize);
    for (SimdLevel level : AvailableSimdLevels()) {
      const ScopedSimdLevel forced(level);
      for (int32_t start = 0; start < count; ++start) {
        for (int32_t end = start; end <= count; ++end) {
          if (end > start && c.index[static_cast<size_t>(end - 1)] < 0) break;
          if (c.index[static_cast<size_t>(start)] < 0) break;
          std::vector<uint8_t> out(static_cast<size_t>(count), kUntouched);
          gather.Gather(source.data(), start, end, out.data());
          for (int32_t i = 0; i < count; ++i) {
            const uint8_t expected =
                i >= start && i < end
                    ? source[static_cast<size_t>(c.index[static_cast<size_t>(i)])]
                    : kUntouched;
            ASSERT_EQ(out[static_cast<size_t>(i)], expected)
                << c.name << ", " << SimdLevelName(level) << ", range " << start
                << " .. " << end << ", byte " << i;
          }
        }
      }
    }
  }
}

// A list rebuilt for another row keeps nothing of the one before.
TEST(ShuffleGather, RebuildReplacesThePlan) {
  const std::vector<uint8_t> source = Source(400);
  const std::vector<int32_t> first = ShrunkIndex(64, 3.0f, 400);
  const std::vector<int32_t> second = ShrunkIndex(64, 1.0f, 400);
  ShuffleGather gather;
  gather.Build(first.data(), 64, 400);
  gather.Build(second.data(), 64, 400);
  for (SimdLevel level : AvailableSimdLevels()) {
    const ScopedSimdLevel forced(level);
    std::vector<uint8_t> out(64, kUntouched);
    gather.Gather(source.data(), 0, 64, out.data());
    for (size_t i = 0; i < 64; ++i) {
      EXPECT_EQ(out[i], source[static_cast<size_t>(second[i])])
          << SimdLevelName(level) << " byte " << i;
    }
  }
}

}  // namespace
}  // namespace erasefx
