// Pictures as an output: one still, or numbered files of a pattern.
#pragma once

#include <memory>
#include <string>

#include "cli/frame_sink.h"

namespace erasefx::cli {

// One picture, encoded by the name's type.
std::unique_ptr<FrameSink> OpenStillSink(const std::string& path);

// A file per frame, numbered by the pattern's %d from 0.
std::unique_ptr<FrameSink> OpenPatternSink(const std::string& pattern);

}  // namespace erasefx::cli
