// The properties of one of our transition services, read and checked
// once per frame (an editor may change them between frames).
#pragma once

#include <string>

#include "host_layer/picture.h"
#include "host_layer/timing.h"

namespace erasefx::mlt {

// Which renderer draws: "auto" takes the packed one when the consumer asks
// for rgba or rgb frames and the planar one otherwise.
enum class RendererChoice { kAuto, kPlanar, kPacked };

struct Settings {
  hosting::Ease ease = hosting::Ease::kLinear;
  bool reverse = false;
  RendererChoice renderer = RendererChoice::kAuto;
};

// The settings from the property texts (null for one not set). Throws
// hosting::UsageError naming the property and its value when one is not
// understood.
Settings ReadSettings(const char* ease, const char* reverse, const char* renderer);

// The renderer for a frame the consumer asks for in rgba (or rgb) or not.
// A yuv420p picture of an odd width or height has no whole chroma sample at
// its edge in MLT's layout: such sizes are drawn packed.
hosting::RenderFormat ChooseRenderer(RendererChoice choice, bool consumerWantsRgb,
                                     int width, int height);

}  // namespace erasefx::mlt
