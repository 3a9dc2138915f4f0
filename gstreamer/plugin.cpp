// The GStreamer plugin "erasefx", which holds the one element of that name.
#include <gst/gst.h>

#include "gstreamer/element.h"

#ifndef PACKAGE
#define PACKAGE "erasefx"
#endif

namespace {

gboolean InitPlugin(GstPlugin* plugin) {
  return erasefx::gstreamer::RegisterElement(plugin);
}

}  // namespace

GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, erasefx,
                  "The erasefx transitions as a two-input video element", InitPlugin,
                  ERASEFX_VERSION, "unknown", "erasefx", "erasefx")
