/*
 * Maps a frame's step to a renderer position along a named curve. FindEase and EaseNames both read
 * kEases, while FramePosition turns the step into a fraction, bends it with EaseFraction and
 * scales it back by the duration. A new curve needs its enum value, its table row and its switch
 * case together.
 */
#include "python/ease.h"

#include <cmath>

namespace erasefx::python {
namespace {

constexpr double kPi = 3.141592653589793;

struct EaseName {
  const char* name;
  Ease ease;
};

constexpr EaseName kEases[] = {
    {"linear", Ease::kLinear},
    {"in-quad", Ease::kInQuad},     {"out-quad", Ease::kOutQuad},   {"in-out-quad", Ease::kInOutQuad},
    {"in-cubic", Ease::kInCubic},   {"out-cubic", Ease::kOutCubic}, {"in-out-cubic", Ease::kInOutCubic},
    {"in-sine", Ease::kInSine},     {"out-sine", Ease::kOutSine},   {"in-out-sine", Ease::kInOutSine},
};

}  // namespace

std::optional<Ease> FindEase(const std::string& name) {
  for (const EaseName& e : kEases)
    if (name == e.name) return e.ease;
  return std::nullopt;
}

std::vector<std::string> EaseNames() {
  std::vector<std::string> names;
  for (const EaseName& e : kEases) names.emplace_back(e.name);
  return names;
}

double EaseFraction(Ease ease, double t) {
  // Values outside 0 to 1 are held at the ends, which also bypass the formulas and their rounding.
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  const double back = 1 - t;
  switch (ease) {
    case Ease::kLinear: return t;
    case Ease::kInQuad: return t * t;
    case Ease::kOutQuad: return 1 - back * back;
    // Both halves give 0.5 at t = 0.5, so the curve has no jump there.
    case Ease::kInOutQuad: return t < 0.5 ? 2 * t * t : 1 - 2 * back * back;
    case Ease::kInCubic: return t * t * t;
    case Ease::kOutCubic: return 1 - back * back * back;
    case Ease::kInOutCubic: return t < 0.5 ? 4 * t * t * t : 1 - 4 * back * back * back;
    case Ease::kInSine: return 1 - std::cos(t * kPi / 2);
    case Ease::kOutSine: return std::sin(t * kPi / 2);
    case Ease::kInOutSine: return (1 - std::cos(t * kPi)) / 2;
  }
  return t;
}

double FramePosition(Ease ease, int64_t step, double duration) {
  const double position = static_cast<double>(step);
  if (ease == Ease::kLinear || duration <= 0) return position;
  if (position >= duration) return duration;  // the last frame ends exactly on "to"
  // For in-quad, step 2 of duration 8 gives 0.25, eased to 0.0625, hence position 0.5.
  return EaseFraction(ease, position / duration) * duration;
}

}  // namespace erasefx::python
