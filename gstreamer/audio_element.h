// The element `erasefxaudio`: two sink pads, sink_0 (the sound of the clip
// that plays first) and sink_1, and one src pad; it cross-fades from the
// first to the second over `duration` from `start`, with the curve and the
// sample placement of the erasefx command's splice.
#pragma once

#include <gst/gst.h>

namespace erasefx::gstreamer {

gboolean RegisterAudioElement(GstPlugin* plugin);

}  // namespace erasefx::gstreamer
