// Where an output frame falls in the transition. The progress runs from 0
// at `start` to 1 at `start + duration` (stream time, in nanoseconds): before
// it the first input passes, from its end on the second. With a duration of
// 0 the `progress` property is the fraction instead, for a program that
// animates it. The fraction is eased with the command's curves and handed to
// the renderer as a position of a duration of 1, as `erasefx render --at`
// does, so a frame here and the command's frame at the same fraction are the
// same bytes.
#pragma once

#include <cstdint>

#include "host_layer/timing.h"

namespace erasefx::gstreamer {

struct Timeline {
  uint64_t start = 0;     // ns of stream time
  uint64_t duration = 0;  // ns; 0 means `progress` decides
  double progress = 0;    // 0 to 1
  hosting::Ease ease = hosting::Ease::kLinear;
};

// The renderer's duration for the positions of MomentAt.
inline constexpr double kRenderDuration = 1.0;

struct Moment {
  enum class Show { kFirst, kTransition, kSecond } show = Show::kFirst;
  double position = 0;  // of `duration`, when drawn
  double duration = kRenderDuration;
};

// The moment of a frame at `streamTime` (ns).
Moment MomentAt(const Timeline& timeline, uint64_t streamTime);

// The moment of a frame at `streamTime` of a sequence at `framesPerSecond`,
// drawn as the command's splice draws a junction: the n frames that
// `duration` holds are steps 0 to n - 1 of a transition of duration n - 1
// (the last one all the second clip), eased as its --ease, and the second
// clip alone from step n on. With a duration of 0, or under two frames,
// MomentAt's.
Moment SequenceMomentAt(const Timeline& timeline, uint64_t streamTime,
                        double framesPerSecond);

}  // namespace erasefx::gstreamer
