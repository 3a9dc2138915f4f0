// The caps of the element's pads: the formats each renderer draws, and why
// two inputs' descriptions cannot be drawn together.
#pragma once

#include <gst/video/video.h>

#include <string>

namespace erasefx::gstreamer {

// Which renderer draws: chosen by the negotiated format, or fixed, which
// narrows the formats the pads offer.
enum class Renderer { kAuto, kPlanar, kPacked };

// The caps a renderer setting allows, any size and rate, I420 first.
GstCaps* RendererCaps(Renderer renderer);

// `caps` (taken) without the fields an input may choose freely: size,
// rate, pixel aspect and colour description.
GstCaps* FormatsOnly(GstCaps* caps);

// `caps` (not taken) narrowed by `by` (taken), in the order of `caps`.
GstCaps* Narrowed(GstCaps* caps, GstCaps* by);

// Why the inputs sink_0 and sink_1 cannot be drawn together, naming both
// values, or "" when they can.
std::string Mismatch(const GstVideoInfo& first, const GstVideoInfo& second);

// Why input sink_<index> cannot be drawn at its rate, or "" when it can: a
// variable rate (framerate 0/1) gives the output no frame duration to time
// the transition by, so it is refused with the way to a fixed rate.
std::string UntimedRate(const GstVideoInfo& info, int index);

}  // namespace erasefx::gstreamer
