// The plug-in library the element draws with, loaded once per process.
#pragma once

#include <string>

#include "host_layer/plugin_host.h"

namespace erasefx::gstreamer {

// The library, or null when it could not be loaded (LibraryError says why).
// ERASEFX_PLUGIN names it when set; otherwise it is looked for relative to
// this element's own file: where `cmake --install` puts it beside the
// GStreamer plugin folder, then where the build puts it.
const hosting::PluginLibrary* Library();
const std::string& LibraryError();

}  // namespace erasefx::gstreamer
