#include "gstreamer/library.h"

#include <memory>

#include "host_layer/errors.h"
#include "host_layer/module_folder.h"

namespace erasefx::gstreamer {
namespace {

// Installed, the library lies in the prefix's lib folder (or, packaged, in
// the folder above gstreamer-1.0); built, in <build>/lib.
std::string PluginPath() {
  return hosting::PluginBeside(reinterpret_cast<const void*>(&PluginPath),
                               {ERASEFX_PLUGIN_FROM_INSTALL, "../liberasefx.so",
                                ERASEFX_PLUGIN_FROM_BUILD});
}

struct Loaded {
  std::unique_ptr<hosting::PluginLibrary> library;
  std::string error;
};

const Loaded& Load() {
  static const Loaded loaded = [] {
    Loaded result;
    const std::string path = PluginPath();
    try {
      result.library = std::make_unique<hosting::PluginLibrary>(path);
    } catch (const hosting::Failure& failure) {
      result.error =
          std::string(failure.what()) + " (ERASEFX_PLUGIN names the library to use)";
    }
    return result;
  }();
  return loaded;
}

}  // namespace

const hosting::PluginLibrary* Library() { return Load().library.get(); }

const std::string& LibraryError() { return Load().error; }

}  // namespace erasefx::gstreamer
