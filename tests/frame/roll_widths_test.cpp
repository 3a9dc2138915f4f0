// The roll and shadow widths change at 300, 400, 600 and 800 pixels.
#include <gtest/gtest.h>

#include "frame/roll_widths.h"

namespace erasefx {
namespace {

TEST(RollWidthsFor, StepsAtTheWidthThresholds) {
  struct Case {
    int32_t width, roll, shadow;
  };
  // Each threshold appears as the last width below it and the first width at it, so a step belongs
  // to the wider side: 299 still rolls 32 and 300 already 48.
  const Case cases[] = {
      {1, 32, 8},
      {299, 32, 8},
      {300, 48, 8},
      {399, 48, 8},
      {400, 56, 12},
      {599, 56, 12},
      {600, 64, 20},
      {799, 64, 20},
      {800, 78, 28},
      {1920, 78, 28},
      {1 << 20, kMaxRollWidth, kMaxShadowWidth},
  };
  // The final row ties the widest step to the two maximum constants.
  for (const Case& c : cases) {
    EXPECT_EQ(RollWidthsFor(c.width).roll, c.roll) << c.width;
    EXPECT_EQ(RollWidthsFor(c.width).shadow, c.shadow) << c.width;
  }
}

}  // namespace
}  // namespace erasefx
