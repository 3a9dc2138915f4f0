/*
 * Locates and opens the plug-in and reads its record names. LoadPlugin has to succeed before the
 * function pointers in LoadedPlugin may be called.
 */
#include "bench/plugin_loader.h"

#include <dlfcn.h>

#include <cstdlib>

namespace erasefx::bench {

std::string PluginPath(const char* flagPath) {
  // An empty flag counts as not given.
  if (flagPath != nullptr && *flagPath != '\0') return flagPath;
  if (const char* path = std::getenv("ERASEFX_PLUGIN")) return path;
  return ERASEFX_PLUGIN_PATH;
}

bool LoadPlugin(const std::string& path, LoadedPlugin* plugin, std::string* error) {
  // RTLD_NOW binds all functions here, so an unresolved one fails the load instead of surfacing
  // during a timed call.
  plugin->library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (plugin->library == nullptr) {
    *error = "cannot load " + path + ": " + dlerror();
    return false;
  }
  plugin->getTransCount =
      reinterpret_cast<int32_t (*)()>(dlsym(plugin->library, "GetTransCount"));
  plugin->getTransInfo = reinterpret_cast<const TransInfo* (*)(int32_t)>(
      dlsym(plugin->library, "GetTransInfo"));
  if (plugin->getTransCount == nullptr || plugin->getTransInfo == nullptr) {
    *error = path + " lacks GetTransCount or GetTransInfo";
    return false;
  }
  return true;
}

std::string RecordName(const TransInfo& record) {
  std::string name;
  // The bound also ends a name that fills the array without a terminating zero.
  for (int i = 0; i < kNameUnits && record.name[i] != 0; ++i) {
    name += record.name[i] < 0x80 ? static_cast<char>(record.name[i]) : '?';
  }
  return name;
}

}  // namespace erasefx::bench
