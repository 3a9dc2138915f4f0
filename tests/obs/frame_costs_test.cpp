/*
 * Checks that nanosecond costs, added part by part and closed frame by frame, come out as averages
 * in milliseconds and a slowest frame.
 */
#include <gtest/gtest.h>

#include "obs/frame_costs.h"

namespace erasefx::obs {
namespace {

TEST(ObsFrameCosts, SummaryGivesEachPartsMeanTheWholeAndTheSlowestFrame) {
  FrameCosts costs;
  const int64_t ms = 1000000;
  costs.Add(Part::kReadBack, 2 * ms);
  costs.Add(Part::kDraw, 3 * ms);
  costs.Add(Part::kUpload, 1 * ms);
  EXPECT_EQ(costs.EndFrame(), 6 * ms);
  costs.Add(Part::kReadBack, 4 * ms);
  costs.Add(Part::kDraw, 5 * ms);
  costs.Add(Part::kUpload, 3 * ms);
  // 12 and not 18, since closing a frame restarts the sum; the averages are then (6 + 12) / 2 = 9.
  EXPECT_EQ(costs.EndFrame(), 12 * ms);
  EXPECT_EQ(
      costs.Summary(1920, 1080),
      "2 frames at 1920x1080: read-back 3.00 ms, draw 4.00 ms, upload 2.00 ms per "
      "frame on average, 9.00 ms in all; slowest frame 12.00 ms");
  costs.Clear();
  EXPECT_EQ(costs.frames(), 0);
}

}  // namespace
}  // namespace erasefx::obs
