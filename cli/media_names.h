// What a file name says it is: a still picture by its extension.
#pragma once

#include <string>

namespace erasefx::cli {

// A name with the extension of a picture type OpenCV reads and writes
// (.png, .jpg...); a pattern of numbered pictures too.
bool IsStillName(const std::string& path);

}  // namespace erasefx::cli
