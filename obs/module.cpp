// The OBS module: loads the plug-in library found beside it (the user's
// plugin folder), below it (the system's) or in the build, and registers
// one transition type per record.
#include <deque>
#include <exception>
#include <memory>

#include <obs-module.h>

#include "host_layer/catalogue.h"
#include "host_layer/module_folder.h"
#include "host_layer/plugin_host.h"
#include "obs/choices.h"
#include "obs/transition_source.h"

OBS_DECLARE_MODULE()
OBS_MODULE_USE_DEFAULT_LOCALE("erasefx", "en-US")

namespace {

std::unique_ptr<erasefx::hosting::PluginLibrary> gLibrary;
std::deque<erasefx::obs::TransitionType> gTypes;  // stable addresses for OBS

}  // namespace

MODULE_EXPORT const char* obs_module_description(void) {
  return "erasefx: sixteen erase-type scene transitions, drawn on the CPU exactly "
         "as the "
         "erasefx command draws them";
}

bool obs_module_load(void) {
  using namespace erasefx;
  const std::string path =
      hosting::PluginBeside(reinterpret_cast<const void*>(&obs_module_load),
                            {"liberasefx.so", ERASEFX_PLUGIN_FROM_INSTALL,
                             ERASEFX_PLUGIN_FROM_BUILD});
  try {
    gLibrary = std::make_unique<hosting::PluginLibrary>(path);
  } catch (const std::exception& error) {
    blog(LOG_ERROR, "[erasefx] no transitions: %s", error.what());
    return false;
  }
  for (const hosting::Transition& record : gLibrary->transitions()) {
    obs::TransitionType& type = gTypes.emplace_back();
    type.record = &record;
    type.notes = hosting::FindNotes(record.identifier);
    type.id = obs::SourceId(record.name);
    type.name = obs::ReadableName(record.name);
    obs::DescribeType(type);
    obs_register_source(&type.info);
  }
  blog(LOG_INFO, "[erasefx] %zu transitions of %s (version %s)", gTypes.size(),
       gLibrary->path().c_str(), ERASEFX_VERSION);
  return true;
}

// The types and the library stay until OBS closes this module: OBS may
// still read a type's name while it shuts down.
void obs_module_unload(void) {}
