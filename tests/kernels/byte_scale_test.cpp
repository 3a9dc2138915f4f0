// The table that scales every byte value by one weight: known entries, the
// low byte of results beyond a byte, NaN, and the same table at every level;
// the same scaling applied to rows in place gives the table's bytes.
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

#include "kernels/byte_scale.h"
#include "tests/support/simd_levels.h"

namespace erasefx {
namespace {

using testing::AvailableSimdLevels;
using testing::ScopedSimdLevel;

ByteTable Fill(float weight, int32_t offset, float base) {
  ByteTable table{};
  FillScaledByteTable(weight, offset, base, &table);
  return table;
}

TEST(FillScaledByteTable, KnownEntries) {
  for (SimdLevel level : AvailableSimdLevels()) {
    const ScopedSimdLevel forced(level);
    const ByteTable luma = Fill(0.4f, 0, 16.0f);  // 16 + 0.4 v
    EXPECT_EQ(luma[0], 16);
    EXPECT_EQ(luma[255], 118);
    EXPECT_EQ(luma[10], 20);
    const ByteTable chroma = Fill(0.4f, 128, 128.0f);  // 128 + 0.4 (v - 128)
    EXPECT_EQ(chroma[128], 128);
    EXPECT_EQ(chroma[0], 76);  // 128 - 51.2, truncated toward zero
    EXPECT_EQ(chroma[255], 178);
    const ByteTable wide = Fill(2.0f, 0, 0.0f);  // 2v keeps its low byte
    EXPECT_EQ(wide[200], static_cast<uint8_t>(400));
    const ByteTable nan = Fill(std::numeric_limits<float>::quiet_NaN(), 0, 0.0f);
    EXPECT_EQ(nan[77], 0);
  }
}

// Weights across the reflection's range and beyond, offsets and bases of
// both planes: every level gives the plain table.
TEST(FillScaledByteTable, EveryLevelGivesThePlainTable) {
  const float weights[] = {0.0f,
                           1e-7f,
                           0.0004f,
                           0.168f,
                           0.392f,
                           0.39999998f,
                           0.4f,
                           1.0f,
                           -0.3f,
                           300.0f,
                           1e10f,
                           -1e10f,
                           std::numeric_limits<float>::infinity()};
  for (float weight : weights) {
    for (int32_t offset : {0, 128}) {
      for (float base : {0.0f, 16.0f, 128.0f}) {
        ByteTable plain;
        for (SimdLevel level : AvailableSimdLevels()) {
          const ScopedSimdLevel forced(level);
          const ByteTable table = Fill(weight, offset, base);
          if (level == SimdLevel::kPlain) {
            plain = table;
          } else {
            EXPECT_EQ(table, plain) << SimdLevelName(level) << " weight " << weight;
          }
        }
      }
    }
  }
}

// Rows of every length up to 80, so that every whole-block count and tail is
// reached, scaled in place at every level: each byte becomes its table
// entry, and the byte after the row is left alone.
TEST(ScaleBytes, EveryLevelGivesTheTableEntries) {
  std::mt19937 rng(31);
  const float weights[] = {0.168f, 0.39999998f, -0.3f, 300.0f,
                           std::numeric_limits<float>::quiet_NaN()};
  for (float weight : weights) {
    for (int32_t offset : {0, 128}) {
      const float base = offset == 0 ? 16.0f : 128.0f;
      ByteTable table;
      {
        const ScopedSimdLevel forced(SimdLevel::kPlain);
        table = Fill(weight, offset, base);
      }
      for (int32_t count = 0; count <= 80; ++count) {
        std::vector<uint8_t> row(static_cast<size_t>(count) + 1);
        for (uint8_t& b : row) b = static_cast<uint8_t>(rng());
        std::vector<uint8_t> expected = row;
        for (int32_t i = 0; i < count; ++i) {
          expected[static_cast<size_t>(i)] = table[row[static_cast<size_t>(i)]];
        }
        for (SimdLevel level : AvailableSimdLevels()) {
          const ScopedSimdLevel forced(level);
          std::vector<uint8_t> scaled = row;
          ScaleBytes(weight, offset, base, count, scaled.data());
          EXPECT_EQ(scaled, expected)
              << SimdLevelName(level) << " weight " << weight << " count " << count;
        }
      }
    }
  }
}

}  // namespace
}  // namespace erasefx
