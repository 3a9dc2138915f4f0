// The uniform-weight cross-fades at every SIMD level, for every weight:
// each byte follows its blend rule, mapped ones their table entry too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "frame/blend.h"
#include "kernels/byte_lookup.h"
#include "kernels/fade_rows.h"
#include "tests/support/simd_levels.h"

namespace erasefx {
namespace {

using testing::AvailableSimdLevels;
using testing::ScopedSimdLevel;

// 300 bytes leave a tail of 12 after blocks of 16 or of 32, so a row runs both the block loop and
// the tail.
constexpr size_t kRun = 4 * 75;  // whole pixels, not a whole number of blocks

// The seed fixes the bytes, so a failing position comes back on the next run.
std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(count);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

// Brightening-like tables that a line fits (at factor 1.00396 only its
// split form does), and one that none does.
std::vector<ByteMap> Maps() {
  ByteTable line{};
  ByteTable split{};
  ByteTable noise{};
  std::mt19937 random(5);
  for (int v = 0; v < 256; ++v) {
    // The line meets its ceiling inside the table: v = 117 gives 254, v = 118 would give 256 and
    // is held to 255.
    line[v] = static_cast<uint8_t>(std::min(255, (v + 10) * 2));
    // The truncation skips a value: v = 242 gives trunc(252.998) = 252, v = 243 gives
    // trunc(254.002) = 254.
    split[v] = static_cast<uint8_t>(std::min(255.0, std::trunc(1.00396 * (v + 10))));
    noise[v] = static_cast<uint8_t>(random());
  }
  return {ByteMap(line, 2.0), ByteMap(split, 1.00396), ByteMap(noise, 1.0)};
}

TEST(FadeDiv255, EveryLevelAndWeightFollowsTheTermWiseRule) {
  const std::vector<uint8_t> a = RandomBytes(kRun, 1), b = RandomBytes(kRun, 2);
  for (SimdLevel level : AvailableSimdLevels()) {
    const ScopedSimdLevel scoped(level);
    for (int32_t w = 0; w <= 255; ++w) {
      const FadeDiv255 fade(w);
      std::vector<uint8_t> out(kRun + 1, 0xA5);
      fade.Row(out.data(), a.data(), b.data(), kRun);
      for (size_t i = 0; i < kRun; ++i) {
        // The scalar rule is the reference at the plain level too, so the levels are held to the
        // rule and not just to one another.
        ASSERT_EQ(out[i], BlendDiv255(a[i], b[i], w))
            << SimdLevelName(level) << " w " << w << " at " << i;
      }
      ASSERT_EQ(out[kRun], 0xA5) << "wrote past the run";
    }
  }
}

TEST(FadeDiv255, KnownValues) {
  const uint8_t white[20] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                             255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
  const std::vector<uint8_t> a = RandomBytes(20, 4);
  for (SimdLevel level : AvailableSimdLevels()) {
    const ScopedSimdLevel scoped(level);
    uint8_t out[20];
    for (int32_t w : {1, 127, 254}) {
      // White loses nothing here: its two terms divide by 255 exactly, to w and 255 - w, which add
      // up to 255 again.
      FadeDiv255(w).Row(out, white, white, 20);
      for (uint8_t v : out) ASSERT_EQ(v, 255) << "w " << w;
    }
    FadeDiv255(255).Row(out, a.data(), white, 20);  // full weight: A itself
    for (int i = 0; i < 20; ++i) ASSERT_EQ(out[i], a[i]);
  }
}

TEST(FadeDiv255, MappedRowIsTheTableEntryOfTheBlend) {
  const std::vector<uint8_t> a = RandomBytes(5000, 6), b = RandomBytes(5000, 7);
  for (SimdLevel level : AvailableSimdLevels()) {
    const ScopedSimdLevel scoped(level);
    for (const ByteMap& map : Maps()) {
      for (int32_t w : {0, 1, 100, 127, 254, 255}) {
        std::vector<uint8_t> out(a.size());
        FadeDiv255(w).RowMapped(map, out.data(), a.data(), b.data(), a.size());
        for (size_t i = 0; i < a.size(); ++i) {
          // The table is applied to the blended byte. Mapping A and B first and blending
          // afterwards would differ wherever the table is clamped or is noise.
          ASSERT_EQ(out[i], map[BlendDiv255(a[i], b[i], w)])
              << SimdLevelName(level) << " line " << map.OnLine() << " w " << w
              << " at " << i;
        }
      }
    }
  }
}

TEST(FadeShift8Colour, ColourBytesBlendAndTheFourthIsA) {
  const std::vector<uint8_t> a = RandomBytes(kRun, 8), b = RandomBytes(kRun, 9);
  for (SimdLevel level : AvailableSimdLevels()) {
    const ScopedSimdLevel scoped(level);
    for (int32_t w = 0; w <= 255; ++w) {
      std::vector<uint8_t> out(kRun + 1, 0xA5);
      FadeShift8Colour(w, out.data(), a.data(), b.data(), kRun);
      for (size_t i = 0; i < kRun; ++i) {
        // Bytes 3, 7, 11 and so on are copied from A whatever the weight, so a kernel's blocks
        // must stay in step with the pixels.
        const uint8_t expected = i % 4 == 3 ? a[i] : BlendShift8(a[i], b[i], w);
        ASSERT_EQ(out[i], expected)
            << SimdLevelName(level) << " w " << w << " at " << i;
      }
      ASSERT_EQ(out[kRun], 0xA5) << "wrote past the run";
    }
  }
}

TEST(FadeShift8Colour, TwoWhitesGive253InsideTheWeightRange) {
  const std::vector<uint8_t> white(64, 255);
  for (SimdLevel level : AvailableSimdLevels()) {
    const ScopedSimdLevel scoped(level);
    for (int32_t w : {1, 127, 254}) {
      std::vector<uint8_t> out(64);
      FadeShift8Colour(w, out.data(), white.data(), white.data(), 64);
      // Each term is shifted down by itself and loses its fraction: at w = 127, 255 x 127 >> 8 =
      // 126 and 255 x 128 >> 8 = 127, together 253. Shifting the sum once would give 254.
      for (size_t i = 0; i < 64; ++i) ASSERT_EQ(out[i], i % 4 == 3 ? 255 : 253) << w;
    }
  }
}

TEST(FadeShift8Colour, MappedRunIsTheTableEntryOfEveryByte) {
  const std::vector<uint8_t> a = RandomBytes(4 * 1500, 10),
                             b = RandomBytes(4 * 1500, 11);
  for (SimdLevel level : AvailableSimdLevels()) {
    const ScopedSimdLevel scoped(level);
    for (const ByteMap& map : Maps()) {
      for (int32_t w : {0, 1, 128, 254, 255}) {
        std::vector<uint8_t> out(a.size());
        FadeShift8ColourMapped(w, map, out.data(), a.data(), b.data(), a.size());
        for (size_t i = 0; i < a.size(); ++i) {
          // The fourth byte skips the blend but not the table: it comes out as map[a[i]], unlike
          // in the unmapped fade, where it is A's byte itself.
          const uint8_t faded = i % 4 == 3 ? a[i] : BlendShift8(a[i], b[i], w);
          ASSERT_EQ(out[i], map[faded]) << SimdLevelName(level) << " line "
                                        << map.OnLine() << " w " << w << " at " << i;
        }
      }
    }
  }
}

}  // namespace
}  // namespace erasefx
