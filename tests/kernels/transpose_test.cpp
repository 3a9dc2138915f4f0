// The transposed strip copies at every SIMD level: each output byte is its
// mirror source byte, nothing outside the strip is written, and a kept
// fourth byte stays.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "kernels/transpose.h"
#include "tests/support/simd_levels.h"

namespace erasefx {
namespace {

using testing::AvailableSimdLevels;
using testing::ScopedSimdLevel;

// A strip's source and destination in buffers with margins all round, so
// negative strides and stray writes stay inside memory the test checks.
struct StripBuffers {
  static constexpr ptrdiff_t kMargin = 64;
  int32_t rows;   // destination rows
  int32_t count;  // destination columns (units), source rows
  int32_t unit;   // bytes per unit
  ptrdiff_t srcStride, dstStride;
  std::vector<uint8_t> src, dst;

  StripBuffers(int32_t rows_, int32_t count_, int32_t unit_, bool flipped,
               uint32_t seed)
      : rows(rows_), count(count_), unit(unit_) {
    const ptrdiff_t srcRow = rows * unit + 5;  // padded rows
    const ptrdiff_t dstRow = count * unit + 3;
    srcStride = flipped ? -srcRow : srcRow;
    dstStride = flipped ? -dstRow : dstRow;
    src.resize(static_cast<size_t>(srcRow * count + 2 * kMargin));
    dst.resize(static_cast<size_t>(dstRow * rows + 2 * kMargin));
    std::mt19937 random(seed);
    for (uint8_t& b : src) b = static_cast<uint8_t>(random());
    for (uint8_t& b : dst) b = static_cast<uint8_t>(random());
  }
  // The first byte of source row 0 and destination row 0.
  const uint8_t* Src() const {
    return src.data() + kMargin + (srcStride < 0 ? -srcStride * (count - 1) : 0);
  }
  uint8_t* Dst() {
    return dst.data() + kMargin + (dstStride < 0 ? -dstStride * (rows - 1) : 0);
  }
  const uint8_t* Dst() const { return const_cast<StripBuffers*>(this)->Dst(); }
};

// What the strip must hold: dst row j, unit i is src row i, unit j, except
// kept fourth bytes; every other destination byte unchanged.
std::vector<uint8_t> Expected(const StripBuffers& before, int32_t copiedBytes) {
  StripBuffers expected = before;
  for (int32_t j = 0; j < before.rows; ++j) {
    for (int32_t i = 0; i < before.count; ++i) {
      for (int32_t b = 0; b < copiedBytes; ++b) {
        expected.Dst()[expected.dstStride * j + i * before.unit + b] =
            before.Src()[before.srcStride * i + j * before.unit + b];
      }
    }
  }
  return expected.dst;
}

TEST(TransposeByteStrip, EveryLevelMirrorsTheStripAndWritesNothingElse) {
  for (SimdLevel level : AvailableSimdLevels()) {
    const ScopedSimdLevel scoped(level);
    for (int32_t count : {8, 9, 15, 16, 17, 63, 64}) {
      for (bool flipped : {false, true}) {
        StripBuffers buffers(kByteStripRows, count, 1, flipped,
                             static_cast<uint32_t>(count));
        const std::vector<uint8_t> expected = Expected(buffers, 1);
        TransposeByteStrip(buffers.Src(), buffers.srcStride, buffers.Dst(),
                           buffers.dstStride, count);
        ASSERT_EQ(buffers.dst, expected)
            << SimdLevelName(level) << " count " << count << " flipped " << flipped;
      }
    }
  }
}

TEST(TransposePixelStrip, EveryLevelMirrorsWholePixels) {
  for (SimdLevel level : AvailableSimdLevels()) {
    const ScopedSimdLevel scoped(level);
    for (int32_t count : {4, 5, 7, 8, 13, 64}) {
      for (bool flipped : {false, true}) {
        StripBuffers buffers(kPixelStripRows, count, 4, flipped,
                             static_cast<uint32_t>(100 + count));
        const std::vector<uint8_t> expected = Expected(buffers, 4);
        TransposePixelStrip(buffers.Src(), buffers.srcStride, buffers.Dst(),
                            buffers.dstStride, count, FourthByte::kCopied);
        ASSERT_EQ(buffers.dst, expected)
            << SimdLevelName(level) << " count " << count << " flipped " << flipped;
      }
    }
  }
}

TEST(TransposePixelStrip, KeptFourthBytesStayWhileColourBytesMirror) {
  for (SimdLevel level : AvailableSimdLevels()) {
    const ScopedSimdLevel scoped(level);
    for (int32_t count : {4, 6, 11, 64}) {
      for (bool flipped : {false, true}) {
        StripBuffers buffers(kPixelStripRows, count, 4, flipped,
                             static_cast<uint32_t>(200 + count));
        const std::vector<uint8_t> expected = Expected(buffers, 3);
        TransposePixelStrip(buffers.Src(), buffers.srcStride, buffers.Dst(),
                            buffers.dstStride, count, FourthByte::kKept);
        ASSERT_EQ(buffers.dst, expected)
            << SimdLevelName(level) << " count " << count << " flipped " << flipped;
      }
    }
  }
}

}  // namespace
}  // namespace erasefx
