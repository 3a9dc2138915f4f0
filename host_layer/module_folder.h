// Where a host that is itself a loaded library (a Python module, a
// GStreamer plugin) finds the plug-in: relative to its own file.
#pragma once

#include <string>
#include <vector>

namespace erasefx::hosting {

// The folder of the loaded file that holds `code` (an address in it, such
// as one of its functions), with a trailing slash; "./" when not known.
std::string LoadedFolder(const void* code);

// $ERASEFX_PLUGIN when set; else the first of `relatives` (paths from
// LoadedFolder(code)) that exists, else the first of them.
std::string PluginBeside(const void* code,
                         const std::vector<std::string>& relatives);

}  // namespace erasefx::hosting
