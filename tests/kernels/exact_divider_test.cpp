// The division by multiplication against the division it replaces, over the
// whole range the fold tables use and at its bounds.
#include <gtest/gtest.h>

#include <cstdint>

#include "kernels/exact_divider.h"

namespace erasefx {
namespace {

// Every numerator up to `limit` for a small divisor, or the multiples of
// the divisor and their neighbours for a large one.
void ExpectExactUpTo(int32_t divisor, int32_t limit) {
  const ExactDivider divider(divisor);
  if (limit <= (1 << 20)) {
    for (int32_t n = 0; n <= limit; ++n) {
      ASSERT_EQ(divider.Divide(n), n / divisor) << n << " / " << divisor;
    }
    return;
  }
  for (int64_t q = 0; q * divisor <= limit; ++q) {
    for (int64_t s : {int64_t{-1}, int64_t{0}, int64_t{1}}) {
      const int64_t n = q * divisor + s;
      if (n < 0 || n > limit) continue;
      ASSERT_EQ(divider.Divide(static_cast<int32_t>(n)), n / divisor)
          << n << " / " << divisor;
    }
  }
}

TEST(ExactDivider, ExactForTheShadowWidths) {
  for (int32_t t : {8, 12, 20, 28}) ExpectExactUpTo(t, 255 * t);
}

TEST(ExactDivider, ExactForTheFoldBandsUpTo239TimesTheDivisor) {
  // B x 256 for the five band widths, and the largest divisor whose bound
  // 239 D^2 < 2^42 still holds.
  for (int32_t d : {136 * 256, 204 * 256, 238 * 256, 271 * 256, 331 * 256, 135000}) {
    ExpectExactUpTo(d, 239 * d);
  }
}

TEST(ExactDivider, KnownQuotients) {
  EXPECT_EQ(ExactDivider(1).Divide(12345), 12345);
  EXPECT_EQ(ExactDivider(255).Divide(255 * 255), 255);
  EXPECT_EQ(ExactDivider(255).Divide(255 * 255 - 1), 254);
  EXPECT_EQ(ExactDivider(84736).Divide(239 * 84736 - 1), 238);
}

}  // namespace
}  // namespace erasefx
