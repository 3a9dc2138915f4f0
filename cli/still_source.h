// A still picture as a source: the same frame for as long as it is asked.
#pragma once

#include <memory>
#include <string>

#include "cli/frame_source.h"

namespace erasefx::cli {

// The picture at `path`; throws Failure when it cannot be decoded.
std::unique_ptr<FrameSource> OpenStill(const std::string& path);

// The picture scaled to fit `width` x `height`, keeping its aspect,
// centred on black.
std::unique_ptr<FrameSource> OpenFittedStill(const std::string& path, int width,
                                             int height);

}  // namespace erasefx::cli
