#include "host_layer/plugin_host.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>

#include "host_layer/errors.h"
#include "host_layer/vocabulary.h"
#include "qor_logger.h"

namespace erasefx::hosting {
namespace {

constexpr int32_t kMostRecords = 4096;  // far beyond any real table

// A UTF-16 field of at most `units` units, which need not be terminated.
std::string FieldText(const char16_t* field, int units) {
  std::u16string text;
  for (int i = 0; i < units && field[i] != 0; ++i) text.push_back(field[i]);
  return QorUtf16ToUtf8(text.c_str());
}

// Lower case, with blanks, underscores and hyphens left out, so that
// "Linear Wipe", "linear_wipe", "linear-wipe" and "LinearWipe" are one name
// (each door spells names its own way: file stems, element names, menus).
std::string Loose(const std::string& name) {
  std::string loose;
  for (unsigned char c : name)
    if (c != ' ' && c != '_' && c != '-')
      loose.push_back(static_cast<char>(std::tolower(c)));
  return loose;
}

bool AllDigits(const std::string& text) {
  return !text.empty() && text.size() < 10 &&
         std::all_of(text.begin(), text.end(),
                     [](unsigned char c) { return std::isdigit(c); });
}

std::string Directory(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

PluginLibrary::PluginLibrary(const std::string& path) : path_(path) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    throw Failure("cannot load the plug-in library " + path + ": " +
                  (why ? why : "unknown error"));
  }
  auto getType = reinterpret_cast<const char* (*)()>(dlsym(handle_, "GetTransType"));
  auto getCount = reinterpret_cast<int32_t (*)()>(dlsym(handle_, "GetTransCount"));
  auto getInfo = reinterpret_cast<const TransInfo* (*)(int32_t)>(
      dlsym(handle_, "GetTransInfo"));
  if (getType == nullptr || getCount == nullptr || getInfo == nullptr) {
    dlclose(handle_);
    throw Failure(path +
                  " is not a transition library (it lacks GetTransType, "
                  "GetTransCount or GetTransInfo)");
  }
  const char* category = getType();
  category_ = category ? category : "";
  const int32_t count = std::clamp(getCount(), 0, kMostRecords);
  for (int32_t index = 0; index < count; ++index) {
    const TransInfo* record = getInfo(index);
    if (record == nullptr) continue;
    Transition transition;
    transition.index = index;
    transition.name = FieldText(record->name, kNameUnits);
    transition.identifier = FieldText(record->guid, kGuidUnits);
    transition.planar = record->yuvEntry;
    transition.packed = record->rgbEntry;
    transitions_.push_back(std::move(transition));
  }
}

PluginLibrary::~PluginLibrary() {
  // The renderers may have started worker threads of the parallel-loop
  // facility that live on in the process, so the library stays mapped.
}

const Transition& PluginLibrary::Find(const std::string& wanted) const {
  for (const Transition& t : transitions_)
    if (t.name == wanted) return t;
  if (AllDigits(wanted)) {
    const long index = std::stol(wanted);
    for (const Transition& t : transitions_)
      if (t.index == index) return t;
  }
  for (const Transition& t : transitions_)
    if (Loose(t.name) == Loose(wanted)) return t;
  std::vector<std::string> names;
  for (const Transition& t : transitions_) names.push_back(t.name);
  throw UsageError(TransitionRefusal(wanted, names));
}

std::string DefaultPluginPath() {
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (length <= 0) return "liberasefx.so";
  const std::string folder =
      Directory(std::string(buffer, static_cast<size_t>(length)));
  const std::string installed = folder + "/../lib/liberasefx.so";
  if (access(installed.c_str(), F_OK) == 0) return installed;
  return folder + "/liberasefx.so";
}

}  // namespace erasefx::hosting
