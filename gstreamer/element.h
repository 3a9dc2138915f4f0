// The element `erasefx`: two sink pads, sink_0 (the clip that plays first)
// and sink_1, and one src pad; it draws one of the library's transitions
// from the first input to the second as the stream time passes.
#pragma once

#include <gst/gst.h>

namespace erasefx::gstreamer {

gboolean RegisterElement(GstPlugin* plugin);

}  // namespace erasefx::gstreamer
