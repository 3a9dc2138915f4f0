// Where each frame of a transition falls: the transition's start in the
// outgoing clip, and the easing that maps a frame's progress to the
// renderer's position.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace erasefx::hosting {

enum class Ease {
  kLinear,
  kInQuad,
  kOutQuad,
  kInOutQuad,
  kInCubic,
  kOutCubic,
  kInOutCubic,
  kInSine,
  kOutSine,
  kInOutSine,
};

// "linear", "in-quad", "out-cubic", "in-out-sine"...; throws UsageError.
Ease ParseEase(const std::string& name);
std::vector<std::string> EaseNames();

// The eased fraction of a fraction t in [0, 1]; 0 and 1 stay exact.
double EaseFraction(Ease ease, double t);

// The renderer's position of frame `step` of a transition drawn over
// `duration` + 1 frames (duration = frames - 1). Linear keeps the step
// itself, so an uneased run draws exactly what it always did.
double FramePosition(Ease ease, int64_t step, double duration);

// A duration or a place in a clip as frames: "45f" is 45 frames, "1.5s"
// the first frame at or after 1.5 seconds at `framesPerSecond` (as ffmpeg's
// xfade places its offset); a bare number is frames when `bareIsFrames`,
// else seconds. `option` names the value in the message of the UsageError
// thrown for anything else.
int64_t ParseFrames(const std::string& text, double framesPerSecond,
                    bool bareIsFrames, const std::string& option);

// "--offset" as a frame number: a bare number is seconds.
int64_t OffsetFrame(const std::string& text, double framesPerSecond);

// A y4m rate "30000:1001" as frames per second; 0 for a malformed one.
double FramesPerSecond(const std::string& rate);

}  // namespace erasefx::hosting
