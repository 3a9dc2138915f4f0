// The names of the services: "erasefx." and the record's name in lower
// case with blanks as underscores (erasefx.push, erasefx.linear_wipe), as
// the frei0r plugins' file names are made.
#pragma once

#include <string>

namespace erasefx::mlt {

std::string ServiceName(const std::string& recordName);

}  // namespace erasefx::mlt
