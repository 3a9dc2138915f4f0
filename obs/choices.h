// What a user picks for one of our transitions in OBS, and what each choice
// means for a frame: which scene is "from", and the renderer's position.
// Nothing here needs OBS, so it is tested on its own.
#pragma once

#include <string>
#include <vector>

#include "host_layer/picture.h"
#include "host_layer/timing.h"

namespace erasefx::obs {

// Forward draws the transition from the scene shown to the scene switched
// to; backward draws it from the new scene back to the old one, played in
// reverse, so a left-to-right wipe sweeps from the right.
enum class Direction { kForward, kBackward };

struct Choices {
  hosting::Ease ease = hosting::Ease::kLinear;
  Direction direction = Direction::kForward;
  hosting::RenderFormat format = hosting::RenderFormat::kPacked;
};

// One frame as the renderer sees it, with duration 1: "from" is the scene
// switched away from unless `swapped`.
struct FrameStep {
  bool swapped = false;
  double position = 0;
};

// The frame at OBS's linear progress `t` (0 to 1). It is `erasefx render
// --at A --ease E` of the two scenes (swapped when backward) with A = t
// forward and 1 - t backward.
FrameStep StepAt(const Choices& choices, double t);

// The progress `--at` names for the frame at `t`.
double AtFraction(const Choices& choices, double t);

// Settings as OBS stores them, in the words the strings use.
inline constexpr const char* kEaseKey = "ease";
inline constexpr const char* kDirectionKey = "direction";
inline constexpr const char* kRendererKey = "renderer";
inline constexpr const char* kForward = "forward";
inline constexpr const char* kBackward = "backward";
inline constexpr const char* kPacked = "packed";
inline constexpr const char* kPlanar = "planar";

// Choices from stored strings; an unknown or empty string keeps the
// default (a scene collection of a later version may hold words this one
// does not know), and `unknown` collects "key=value" for each such one.
Choices ParseChoices(const std::string& ease, const std::string& direction,
                     const std::string& renderer, std::vector<std::string>* unknown);

// A record's name as people read it: "Erase_slide" is "Erase Slide",
// "MoveRect_1" "Move Rect 1", "CrossZoom" "Cross Zoom".
std::string ReadableName(const std::string& recordName);

// The OBS source id of a record: "erasefx_" and its name in lower case with
// each run of other characters than letters and digits as one "_"
// ("erasefx_erase_slide", "erasefx_linear_wipe"). Scene collections keep it.
std::string SourceId(const std::string& recordName);

// The host library's name of `ease` ("in-out-sine").
std::string EaseWord(hosting::Ease ease);

// An ease name as a list shows it: "in-out-sine" is "In-out sine".
std::string ReadableEase(const std::string& easeName);

}  // namespace erasefx::obs
