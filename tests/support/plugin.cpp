#include "tests/support/plugin.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace erasefx::testing {

std::string PluginPath() {
  if (const char* path = std::getenv("ERASEFX_PLUGIN")) return path;
  return ERASEFX_PLUGIN_PATH;
}

namespace {

LoadedPlugin LoadOnce() {
  LoadedPlugin plugin;
  plugin.library = dlopen(PluginPath().c_str(), RTLD_NOW | RTLD_LOCAL);
  if (plugin.library == nullptr) return plugin;
  plugin.getTransType =
      reinterpret_cast<const char* (*)()>(dlsym(plugin.library, "GetTransType"));
  plugin.getTransCount =
      reinterpret_cast<int32_t (*)()>(dlsym(plugin.library, "GetTransCount"));
  plugin.getTransInfo = reinterpret_cast<const TransInfo* (*)(int32_t)>(
      dlsym(plugin.library, "GetTransInfo"));
  return plugin;
}

}  // namespace

const LoadedPlugin& Plugin() {
  static const LoadedPlugin plugin = LoadOnce();
  EXPECT_NE(plugin.library, nullptr) << "cannot load " << PluginPath() << ": " << dlerror();
  return plugin;
}

const TransInfo& Record(int32_t index) {
  static const TransInfo empty{};
  const LoadedPlugin& plugin = Plugin();
  if (plugin.getTransInfo == nullptr) return empty;
  const TransInfo* record = plugin.getTransInfo(index);
  EXPECT_NE(record, nullptr) << "no record " << index;
  return record ? *record : empty;
}

YuvRenderFn PlanarRenderer(int32_t index) { return Record(index).yuvEntry; }

RgbRenderFn PackedRenderer(int32_t index) { return Record(index).rgbEntry; }

std::string RecordTestName(const ::testing::TestParamInfo<int32_t>& info) {
  std::string name;
  for (char16_t c : Record(info.param).name) {
    if (c == 0) break;
    if (c != u' ') name.push_back(static_cast<char>(c));
  }
  return name;
}

}  // namespace erasefx::testing
