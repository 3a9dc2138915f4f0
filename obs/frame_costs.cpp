/*
 * Sums the time spent on each part of a run's frames and formats the averages as one line. Add
 * feeds both the part's total and the current frame's sum, which EndFrame compares with the
 * slowest and resets.
 */
#include "obs/frame_costs.h"

#include <algorithm>
#include <cstdio>

namespace erasefx::obs {

void FrameCosts::Add(Part part, int64_t nanoseconds) {
  total_[static_cast<int>(part)] += nanoseconds;
  frame_ += nanoseconds;
}

int64_t FrameCosts::EndFrame() {
  const int64_t frame = frame_;
  slowest_ = std::max(slowest_, frame);
  frame_ = 0;
  ++frames_;
  return frame;
}

std::string FrameCosts::Summary(int width, int height) const {
  // At least 1, so that zero frames cannot divide by zero.
  const double frames = double(std::max<int64_t>(frames_, 1));
  const auto ms = [&](int64_t total) { return double(total) / frames / 1e6; };
  char text[200];
  std::snprintf(
      text, sizeof text,
      "%lld frames at %dx%d: read-back %.2f ms, draw %.2f ms, upload %.2f ms "
      "per frame on average, %.2f ms in all; slowest frame %.2f ms",
      static_cast<long long>(frames_), width, height, ms(total_[0]), ms(total_[1]),
      ms(total_[2]), ms(total_[0] + total_[1] + total_[2]), double(slowest_) / 1e6);
  return text;
}

}  // namespace erasefx::obs
