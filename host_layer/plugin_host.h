// Loads a transition library exactly as an editor does: dlopen, then the
// three discovery functions, and the renderers only through the records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/trans_info.h"

namespace erasefx::hosting {

struct Transition {
  int32_t index = 0;
  std::string name;        // as stored, in UTF-8
  std::string identifier;  // the record's guid string
  YuvRenderFn planar = nullptr;
  RgbRenderFn packed = nullptr;
};

class PluginLibrary {
 public:
  // Loads the library at `path`; throws Failure when it cannot be loaded or
  // lacks the discovery functions.
  explicit PluginLibrary(const std::string& path);
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  const std::string& path() const { return path_; }
  const std::string& category() const { return category_; }
  const std::vector<Transition>& transitions() const { return transitions_; }

  // A record by its name as stored, by its index, or by its name compared
  // without case, blanks, underscores and hyphens. Throws UsageError.
  const Transition& Find(const std::string& wanted) const;

 private:
  std::string path_;
  void* handle_ = nullptr;
  std::string category_;
  std::vector<Transition> transitions_;
};

// The library installed with the command: ../lib/liberasefx.so relative to
// the executable, else liberasefx.so beside it.
std::string DefaultPluginPath();

}  // namespace erasefx::hosting
