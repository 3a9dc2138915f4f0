/*
 * Loads the plug-in library on first use and hands out its records and renderers. PluginPath picks
 * the file, LoadOnce opens it and looks up three exports by name, and Plugin keeps the result in a
 * static for the rest of the process. Record goes through that static to GetTransInfo, and the
 * renderer getters and RecordTestName read fields of the record it returns.
 */
#include "tests/support/plugin.h"

#include <gtest/gtest.h>

#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace erasefx::testing {

namespace {

#if defined(_WIN32)
// A Windows host finds the plug-in beside itself: the test programs lie in
// one folder with erasefx.dll and the DLLs it imports.
std::string DefaultPluginPath() {
  char own[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, own, MAX_PATH);
  std::string path(own, length);
  const size_t slash = path.find_last_of("\\/");
  // The separator is kept: in "C:\t\a.exe" the last one is at index 4, so five characters stay in
  // front of the library name. With no separator the bare name is left to the system's search.
  return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
         "erasefx.dll";
}

// LoadLibrary runs the library's entry and binds its imports, the host
// libraries' by ordinal, as a Windows host's load does.
void* OpenLibrary(const std::string& path) { return LoadLibraryA(path.c_str()); }

void* Symbol(void* library, const char* name) {
  return reinterpret_cast<void*>(
      GetProcAddress(static_cast<HMODULE>(library), name));
}

std::string LoadError() { return "error " + std::to_string(GetLastError()); }
#else
std::string DefaultPluginPath() { return ERASEFX_PLUGIN_PATH; }

void* OpenLibrary(const std::string& path) {
  // RTLD_NOW makes an unresolved function fail the load here instead of a later call; RTLD_LOCAL
  // keeps the plug-in's symbols from resolving those of libraries loaded later.
  return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* Symbol(void* library, const char* name) { return dlsym(library, name); }

std::string LoadError() {
  const char* error = dlerror();
  // dlerror returns null when no error is pending, and a std::string cannot be built from null.
  return error ? error : "";
}
#endif

LoadedPlugin LoadOnce() {
  LoadedPlugin plugin;
  plugin.library = OpenLibrary(PluginPath());
  // The function pointers stay null on this path, which is what Record tests for.
  if (plugin.library == nullptr) return plugin;
  plugin.getTransType =
      reinterpret_cast<const char* (*)()>(Symbol(plugin.library, "GetTransType"));
  plugin.getTransCount =
      reinterpret_cast<int32_t (*)()>(Symbol(plugin.library, "GetTransCount"));
  plugin.getTransInfo = reinterpret_cast<const TransInfo* (*)(int32_t)>(
      Symbol(plugin.library, "GetTransInfo"));
  return plugin;
}

}  // namespace

std::string PluginPath() {
  if (const char* path = std::getenv("ERASEFX_PLUGIN")) return path;
  return DefaultPluginPath();
}

const LoadedPlugin& Plugin() {
  static const LoadedPlugin plugin = LoadOnce();
  // Stands outside the static's initializer, so a failed load fails each test that gets here, not
  // just the first.
  EXPECT_NE(plugin.library, nullptr)
      << "cannot load " << PluginPath() << ": " << LoadError();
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
    // "Linear Wipe" becomes "LinearWipe". The cast keeps only the low byte, so it preserves ASCII
    // names only.
    if (c != u' ') name.push_back(static_cast<char>(c));
  }
  return name;
}

}  // namespace erasefx::testing
