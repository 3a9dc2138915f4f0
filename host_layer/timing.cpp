/*
 * Turns the text of timing options into frame numbers and easing curves, then gives each frame of
 * a transition the position its renderer draws at. One table of names serves both the parser and
 * the list shown in refusals, so the two cannot disagree. FramePosition normalises a step to a
 * fraction, eases it through EaseFraction and scales it back to the duration. Bad option text
 * raises UsageError, while a malformed clip rate yields 0.
 */
#include "host_layer/timing.h"

#include <cmath>
#include <cstdlib>

#include "host_layer/counts.h"
#include "host_layer/errors.h"
#include "host_layer/vocabulary.h"

namespace erasefx::hosting {
namespace {

constexpr double kPi = 3.141592653589793;

struct EaseName {
  const char* name;
  Ease ease;
};

// The order here is the order in which EaseNames, and so the refusal message, lists the names. An
// ease missing from this table cannot be asked for by name, even if EaseFraction handles it.
const EaseName kEases[] = {
    {"linear", Ease::kLinear},           {"in-quad", Ease::kInQuad},
    {"out-quad", Ease::kOutQuad},        {"in-out-quad", Ease::kInOutQuad},
    {"in-cubic", Ease::kInCubic},        {"out-cubic", Ease::kOutCubic},
    {"in-out-cubic", Ease::kInOutCubic}, {"in-sine", Ease::kInSine},
    {"out-sine", Ease::kOutSine},        {"in-out-sine", Ease::kInOutSine},
};

}  // namespace

Ease ParseEase(const std::string& name) {
  for (const EaseName& e : kEases)
    if (name == e.name) return e.ease;
  throw UsageError(EaseRefusal(name));
}

std::vector<std::string> EaseNames() {
  std::vector<std::string> names;
  for (const EaseName& e : kEases) names.emplace_back(e.name);
  return names;
}

double EaseFraction(Ease ease, double t) {
  // The ends are settled before any arithmetic, so rounding in the sine and cosine curves cannot
  // move the first or last frame.
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  const double back = 1 - t;
  switch (ease) {
    case Ease::kLinear: return t;
    case Ease::kInQuad: return t * t;
    case Ease::kOutQuad: return 1 - back * back;
    // The halves meet at t = 0.5, where both give 0.5. At t = 0.75, back is 0.25 and the result is
    // 1 - 2 * 0.0625 = 0.875.
    case Ease::kInOutQuad: return t < 0.5 ? 2 * t * t : 1 - 2 * back * back;
    case Ease::kInCubic: return t * t * t;
    case Ease::kOutCubic: return 1 - back * back * back;
    case Ease::kInOutCubic:
      return t < 0.5 ? 4 * t * t * t : 1 - 4 * back * back * back;
    case Ease::kInSine: return 1 - std::cos(t * kPi / 2);
    case Ease::kOutSine: return std::sin(t * kPi / 2);
    case Ease::kInOutSine: return (1 - std::cos(t * kPi)) / 2;
  }
  // Reached only by a value that is none of the enumerators, which then behaves as linear.
  return t;
}

// With in-quad, step 6 of duration 24 is the fraction 0.25, eased to 0.0625, so the position is
// 1.5.
double FramePosition(Ease ease, int64_t step, double duration) {
  const double position = static_cast<double>(step);
  // A one-frame transition has duration 0, which must not reach the division below.
  if (ease == Ease::kLinear || duration <= 0) return position;
  if (position >= duration) return duration;  // the last frame ends exactly on "to"
  return EaseFraction(ease, position / duration) * duration;
}

int64_t ParseFrames(const std::string& text, double framesPerSecond,
                    bool bareIsFrames, const std::string& option) {
  const bool frames = !text.empty() && text.back() == 'f';
  const bool seconds = !text.empty() && text.back() == 's';
  const std::string number =
      frames || seconds ? text.substr(0, text.size() - 1) : text;
  char* end = nullptr;
  const double value = std::strtod(number.c_str(), &end);
  // strtod stops at the first character it cannot use, so end must be at the terminator. The empty
  // check catches a lone "f" or "s", and isfinite catches "inf" and "nan", which strtod accepts.
  if (number.empty() || *end != '\0' || !std::isfinite(value) || value < 0)
    throw UsageError(option + " needs seconds (1.5s) or frames (45f), not \"" +
                     text + "\"");
  if (frames || (!seconds && bareIsFrames)) {
    if (value != std::floor(value))
      throw UsageError(option + " " + text + " is not a whole number of frames");
    return TruncToInt32(value);
  }
  // The first frame at or after the time; a time that is a frame's own
  // (1.2 s at 25 fps) is that frame despite the product's rounding error.
  // Beyond 2^31 frames it saturates, past any clip's end.
  const double frame = value * framesPerSecond;
  // 1.5s at 25 fps is 37.5, which rounds up to frame 38.
  return TruncToInt32(std::ceil(frame - 1e-6));
}

int64_t OffsetFrame(const std::string& text, double framesPerSecond) {
  return ParseFrames(text, framesPerSecond, false, "--offset");
}

double FramesPerSecond(const std::string& rate) {
  const size_t colon = rate.find(':');
  if (colon == std::string::npos) return 0;
  const double num = std::atof(rate.substr(0, colon).c_str());
  const double den = std::atof(rate.substr(colon + 1).c_str());
  // atof gives 0 for text that is not a number, so this one test refuses junk, zero and negative
  // parts and also guards the division.
  return num > 0 && den > 0 ? num / den : 0;
}

}  // namespace erasefx::hosting
