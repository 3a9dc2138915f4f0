// One OBS transition type per record of the plug-in: its name as people
// read it, properties for the ease, the direction and (when the record has
// both) the renderer, and OBS's own duration. Each frame is drawn on the
// CPU: the two scenes read back, drawn by the record's renderer, uploaded.
#pragma once

#include <string>

#include <obs-module.h>

#include "host_layer/catalogue.h"
#include "host_layer/plugin_host.h"

namespace erasefx::obs {

struct TransitionType {
  const hosting::Transition* record = nullptr;
  const hosting::TransitionNotes* notes = nullptr;  // null for another library's
  std::string id;                                   // SourceId of the record's name
  std::string name;                                 // ReadableName of it
  obs_source_info info{};
};

// Fills type.info with the callbacks; `type` must outlive the registration.
void DescribeType(TransitionType& type);

}  // namespace erasefx::obs
