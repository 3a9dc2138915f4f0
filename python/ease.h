// The easings of a whole transition drawn frame by frame: the curve that
// maps a frame's share of the way to the renderer's position. The names are
// the command's ("linear", "in-quad", "out-cubic", "in-out-sine"...).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace erasefx::python {

enum class Ease {
  kLinear,
  kInQuad, kOutQuad, kInOutQuad,
  kInCubic, kOutCubic, kInOutCubic,
  kInSine, kOutSine, kInOutSine,
};

// The easing of that name, or nothing for a name it does not know.
std::optional<Ease> FindEase(const std::string& name);
std::vector<std::string> EaseNames();

// The eased fraction of a fraction t in [0, 1]; 0 and 1 stay exact.
double EaseFraction(Ease ease, double t);

// The renderer's position of frame `step` of a transition drawn over
// `duration` + 1 frames (duration = frames - 1). Linear keeps the step
// itself, so an uneased run draws what the command draws.
double FramePosition(Ease ease, int64_t step, double duration);

}  // namespace erasefx::python
