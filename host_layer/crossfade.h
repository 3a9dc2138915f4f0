// The sound's cross-fade over a transition, one curve for every door that
// fades sound: the command's splice hands it to ffmpeg's acrossfade by
// name, and the GStreamer sound element draws it sample by sample.
#pragma once

#include <cstdint>

#include "host_layer/timing.h"

namespace erasefx::hosting {

// acrossfade's name for the linear curve below, for both of its fades.
inline constexpr const char* kCrossFadeCurve = "tri";

struct CrossFadeGains {
  double outgoing;  // the gain of the sound that ends
  double incoming;  // the gain of the sound that begins
};

// Sample i (0 to count - 1) of a cross-fade of `count` samples: the
// incoming sound times i / count, the outgoing one times (count - 1 - i) /
// count, as acrossfade weighs them. An ease other than linear bends both
// fractions by its curve (the splice's sound is always linear).
CrossFadeGains CrossFadeAt(int64_t i, int64_t count, Ease ease = Ease::kLinear);

// The samples of a cross-fade of `nanoseconds` at `rate` samples a second:
// the nearest whole number, as acrossfade counts its duration.
int64_t CrossFadeSamples(uint64_t nanoseconds, int rate);

}  // namespace erasefx::hosting
