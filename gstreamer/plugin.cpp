// The GStreamer plugin "erasefx": the transition element `erasefx` and the
// sound's cross-fade `erasefxaudio`. Its licence, package and origin come
// from the build (gstreamer/CMakeLists.txt).
#include <gst/gst.h>

#include "gstreamer/audio_element.h"
#include "gstreamer/element.h"

#ifndef PACKAGE
#define PACKAGE "erasefx"
#endif

namespace {

gboolean InitPlugin(GstPlugin* plugin) {
  return erasefx::gstreamer::RegisterElement(plugin) &&
         erasefx::gstreamer::RegisterAudioElement(plugin);
}

}  // namespace

GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, erasefx,
                  "The erasefx transitions as a two-input video element, and "
                  "the cross-fade of their sound",
                  InitPlugin, ERASEFX_VERSION, ERASEFX_LICENSE, ERASEFX_PACKAGE,
                  ERASEFX_ORIGIN)
