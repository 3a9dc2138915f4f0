// The shared row copies: whole plane rows move with their padding to a
// shifted place, empty counts touch nothing, and a colour-byte look-up
// leaves the fourth byte alone.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "frame/rows.h"
#include "tests/support/guarded_buffer.h"

namespace erasefx {
namespace {

constexpr int32_t kStride = 7;  // 5 used samples and 2 of padding
constexpr int32_t kRows = 6;

TEST(CopyPlaneRows, MovesWholeRowsWithTheirPaddingByTheShift) {
  std::vector<uint8_t> source(kStride * kRows);
  std::iota(source.begin(), source.end(), uint8_t{1});
  std::vector<uint8_t> out(kStride * kRows, 0);
  const Plane<uint8_t> outPlane{out.data(), kStride};
  const Plane<const uint8_t> sourcePlane{source.data(), kStride};

  CopyPlaneRows(outPlane, sourcePlane, 1, 2, 3);  // rows 1, 2 to rows 4, 5
  for (int32_t i = 0; i < kStride * kRows; ++i) {
    const bool moved = i >= 4 * kStride;
    EXPECT_EQ(out[i], moved ? source[i - 3 * kStride] : 0) << i;
  }
}

TEST(CopyPlaneRows, EmptyAndNegativeCountsCopyNothing) {
  std::vector<uint8_t> source(kStride * kRows, 9);
  std::vector<uint8_t> out(kStride * kRows, 0);
  const Plane<uint8_t> outPlane{out.data(), kStride};
  const Plane<const uint8_t> sourcePlane{source.data(), kStride};
  CopyPlaneRows(outPlane, sourcePlane, 2, 0);
  CopyPlaneRows(outPlane, sourcePlane, 2, -3, 1);
  EXPECT_EQ(out, std::vector<uint8_t>(kStride * kRows, 0));
}

TEST(MapColourBytes, LooksUpTheThreeColourBytesAndKeepsTheFourth) {
  uint8_t table[256];
  for (int v = 0; v < 256; ++v) table[v] = static_cast<uint8_t>(255 - v);
  const uint8_t source[4] = {0, 10, 200, 77};
  uint8_t pixel[4] = {1, 2, 3, 4};
  MapColourBytes(pixel, source, table);
  EXPECT_EQ(pixel[0], 255);
  EXPECT_EQ(pixel[1], 245);
  EXPECT_EQ(pixel[2], 55);
  EXPECT_EQ(pixel[3], 4);
  MapColourBytes(pixel, pixel, table);  // in place
  EXPECT_EQ(pixel[0], 0);
  EXPECT_EQ(pixel[1], 10);
  EXPECT_EQ(pixel[2], 200);
  EXPECT_EQ(pixel[3], 4);
}

// The copy for short runs: every length moves exactly its bytes and touches
// nothing beside either run.
TEST(CopyShortRun, EveryLengthCopiesExactlyItsBytes) {
  using testing::GuardedBuffer;
  for (size_t bytes = 0; bytes <= 80; ++bytes) {
    GuardedBuffer source(bytes), target(bytes);
    for (size_t i = 0; i < bytes; ++i) {
      source.data()[i] = static_cast<uint8_t>(i * 37 + 1);
      target.data()[i] = 0xEE;
    }
    CopyShortRun(target.data(), source.data(), bytes);
    EXPECT_EQ(std::vector<uint8_t>(target.data(), target.data() + bytes),
              std::vector<uint8_t>(source.data(), source.data() + bytes))
        << bytes;
    EXPECT_TRUE(target.GuardsIntact()) << bytes;
  }
}

}  // namespace
}  // namespace erasefx
