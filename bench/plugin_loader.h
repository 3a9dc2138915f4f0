// The plug-in as a host sees it: loaded with dlopen, its records reached
// only through GetTransInfo.
#pragma once

#include <cstdint>
#include <string>

#include "plugin/trans_info.h"

namespace erasefx::bench {

struct LoadedPlugin {
  void* library = nullptr;
  int32_t (*getTransCount)() = nullptr;
  const TransInfo* (*getTransInfo)(int32_t) = nullptr;
};

// The plug-in path: `flagPath` when given, else the ERASEFX_PLUGIN
// environment variable, else the plug-in this program was built with.
std::string PluginPath(const char* flagPath);

// Loads the plug-in and resolves its discovery functions; on failure
// returns false and says why in `error`.
bool LoadPlugin(const std::string& path, LoadedPlugin* plugin, std::string* error);

// The record's name as UTF-8 (the names are ASCII).
std::string RecordName(const TransInfo& record);

}  // namespace erasefx::bench
