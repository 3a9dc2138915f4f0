// The three blend rules at their edges.
#include <gtest/gtest.h>

#include "frame/blend.h"

namespace erasefx {
namespace {

// At weight 255 the terms are a*255/255 = a and b*0/255 = 0, so neither input bleeds into the
// other at the ends.
TEST(BlendDiv255, FullWeightReproducesEverySample) {
  for (int a = 0; a < 256; ++a) {
    for (int b : {0, 1, 128, 255}) {
      EXPECT_EQ(BlendDiv255(a, b, 255), a);
      EXPECT_EQ(BlendDiv255(a, b, 0), b);
    }
  }
}

TEST(BlendDiv255, DivisionFreeQuotientIsExactForEveryProductOfTwoBytes) {
  for (uint32_t n = 0; n <= 65535; ++n) ASSERT_EQ(Div255(n), n / 255) << n;
  // The narrow form is checked only up to 65025, the largest product of two bytes, while Div255
  // has to hold for every 16-bit value.
  for (uint32_t n = 0; n <= 255 * 255; ++n) {
    ASSERT_EQ(Div255Narrow(static_cast<uint16_t>(n)), n / 255) << n;
  }
}

TEST(BlendDiv255, RowBlendMatchesTheSampleRule) {
  uint8_t a[256], b[256], w[256], out[256];
  for (int i = 0; i < 256; ++i) {
    a[i] = static_cast<uint8_t>(i);
    b[i] = static_cast<uint8_t>(255 - i);
    // The product wraps modulo 256, and as 7 is odd the 256 entries take each weight exactly once.
    w[i] = static_cast<uint8_t>(i * 7);
  }
  BlendRowDiv255(out, a, b, w, 256);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(out[i], a[i] * w[i] / 255 + b[i] * (255 - w[i]) / 255) << i;
  }
}

TEST(BlendDiv255, TruncatesEachTermSeparately) {
  // 255*128/255 = 128 and 255*127/255 = 127; 1*128/255 = 0 and 1*127/255 = 0.
  EXPECT_EQ(BlendDiv255(255, 255, 128), 255);
  EXPECT_EQ(BlendDiv255(1, 1, 128), 0);
  // 10000/255 = 39 and 31000/255 = 121, so the result is 160.
  EXPECT_EQ(BlendDiv255(100, 200, 100), 100 * 100 / 255 + 200 * 155 / 255);
}

TEST(BlendShift8, FullWeightLosesOne) {
  EXPECT_EQ(BlendShift8(255, 255, 0), 254);
  EXPECT_EQ(BlendShift8(255, 255, 255), 254);
  // 255*128 >> 8 = 127 and 255*127 >> 8 = 126: both terms drop a fraction, so a middle weight
  // loses two where the end weights lose one.
  EXPECT_EQ(BlendShift8(255, 255, 128), 253);
  for (int a = 1; a < 256; ++a) EXPECT_EQ(BlendShift8(a, 0, 255), a - 1);
  EXPECT_EQ(BlendShift8(0, 0, 255), 0);
}

TEST(BlendSummedShift8, ShiftsTheSum) {
  EXPECT_EQ(BlendSummedShift8(255, 255, 128), 254);
  EXPECT_EQ(BlendSummedShift8(255, 255, 0), 254);
  for (int a = 1; a < 256; ++a) EXPECT_EQ(BlendSummedShift8(a, 0, 255), a - 1);
  // 1*128 + 1*127 = 255 >> 8 = 0, where the term-wise rule also gives 0;
  // 3*128 + 3*127 = 765 >> 8 = 2, where the term-wise rule gives 1 + 1.
  EXPECT_EQ(BlendSummedShift8(3, 3, 128), 2);
  EXPECT_EQ(BlendShift8(3, 3, 128), 2);
  EXPECT_EQ(BlendSummedShift8(2, 2, 128), 1);
  EXPECT_EQ(BlendShift8(2, 2, 128), 1);
  // 129*255 = 32895 and >> 8 gives 128, while the separate terms 16512 and 16383 give 64 and 63,
  // one less in total.
  EXPECT_EQ(BlendSummedShift8(129, 129, 128), 128);
  EXPECT_EQ(BlendShift8(129, 129, 128), 64 + 63);
}

}  // namespace
}  // namespace erasefx
