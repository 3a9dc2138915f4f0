// The byte point operation at every SIMD level: whatever form a table is
// evaluated in, every byte of a run is its table entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "kernels/byte_lookup.h"
#include "tests/support/simd_levels.h"

namespace erasefx {
namespace {

using testing::AvailableSimdLevels;
using testing::ScopedSimdLevel;

// trunc(factor x (v + lift)), held to 0..255: the tables renderers build.
ByteTable LineTable(double factor, int lift) {
  ByteTable table{};
  for (int v = 0; v < 256; ++v) {
    const double lit = std::trunc(factor * (v + lift));
    table[v] = static_cast<uint8_t>(std::clamp(lit, 0.0, 255.0));
  }
  return table;
}

ByteTable RandomTable(uint32_t seed) {
  std::mt19937 random(seed);
  ByteTable table{};
  for (uint8_t& entry : table) entry = static_cast<uint8_t>(random());
  return table;
}

std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(count);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

enum class Fit { kLine, kNone, kEither };

struct MapCase {
  const char* name;
  ByteTable table;
  double slope;
  Fit fit;  // what the fit must find, where that is a property of the table
};

std::vector<MapCase> MapCases() {
  ByteTable identity{};
  for (int v = 0; v < 256; ++v) identity[v] = static_cast<uint8_t>(v);
  return {
      {"identity", identity, 1.0, Fit::kLine},
      {"lift at factor 1", LineTable(1.0, 10), 1.0, Fit::kLine},
      {"factor 3", LineTable(3.0, 10), 3.0, Fit::kLine},
      {"factor 1.7378", LineTable(1.7378, 10), 1.7378, Fit::kLine},
      {"factor 2.999", LineTable(2.999, 10), 2.999, Fit::kLine},
      {"negative factor", LineTable(-0.5, 10), -0.5, Fit::kLine},
      // Factors whose truncations only the split form fits, or no form
      // near the slope: the other two paths of the lanes.
      {"factor 1.00396", LineTable(1.00396, 10), 1.00396, Fit::kEither},
      {"factor 1.025", LineTable(1.0249999999999999, 10), 1.0249999999999999,
       Fit::kEither},
      {"factor 1.16", LineTable(1.1599999999999999, 10), 1.1599999999999999,
       Fit::kEither},
      {"random", RandomTable(7), 1.0, Fit::kNone},
  };
}

TEST(ByteMap, FitsALineToTheTablesRenderersBuildAndNotToNoise) {
  for (const MapCase& c : MapCases()) {
    if (c.fit == Fit::kEither) continue;
    EXPECT_EQ(ByteMap(c.table, c.slope).OnLine(), c.fit == Fit::kLine) << c.name;
  }
}

TEST(ByteMap, EveryLevelGivesEveryByteItsEntryAtAnyRunLength) {
  const std::vector<uint8_t> in = RandomBytes(1000, 3);
  for (SimdLevel level : AvailableSimdLevels()) {
    const ScopedSimdLevel scoped(level);
    for (const MapCase& c : MapCases()) {
      const ByteMap map(c.table, c.slope);
      for (size_t count : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{17},
                           size_t{256}, size_t{999}}) {
        std::vector<uint8_t> out(count + 1, 0xA5);
        map.Map(out.data(), in.data(), count);
        for (size_t i = 0; i < count; ++i) {
          ASSERT_EQ(out[i], c.table[in[i]]) << SimdLevelName(level) << " " << c.name
                                            << " count " << count << " at " << i;
        }
        EXPECT_EQ(out[count], 0xA5) << "wrote past the run";
      }
    }
  }
}

TEST(ByteMap, MapsInPlace) {
  for (SimdLevel level : AvailableSimdLevels()) {
    const ScopedSimdLevel scoped(level);
    const ByteMap map(LineTable(2.5, 10), 2.5);
    std::vector<uint8_t> samples = RandomBytes(333, 9);
    const std::vector<uint8_t> before = samples;
    map.Map(samples.data(), samples.data(), samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
      ASSERT_EQ(samples[i], map[before[i]]) << SimdLevelName(level) << " at " << i;
    }
  }
}

}  // namespace
}  // namespace erasefx
