#include "gstreamer/library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "hosting/errors.h"

namespace erasefx::gstreamer {
namespace {

// The folder of the file this code was loaded from, with a trailing slash.
std::string OwnFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 ||
      info.dli_fname == nullptr)
    return "./";
  const std::string path = info.dli_fname;
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

// Installed, the library lies in the prefix's lib folder (or, packaged, in
// the folder above gstreamer-1.0); built, in <build>/lib.
std::string PluginPath() {
  if (const char* path = std::getenv("ERASEFX_PLUGIN")) return path;
  const std::string folder = OwnFolder();
  for (const char* relative : {ERASEFX_PLUGIN_FROM_INSTALL, "../liberasefx.so",
                               ERASEFX_PLUGIN_FROM_BUILD}) {
    const std::string candidate = folder + relative;
    if (access(candidate.c_str(), F_OK) == 0) return candidate;
  }
  return folder + ERASEFX_PLUGIN_FROM_INSTALL;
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
