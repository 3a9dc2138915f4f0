// A y4m clip as a source: a file, whose size gives its length, or
// standard input ("-").
#pragma once

#include <memory>
#include <string>

#include "cli/frame_source.h"
#include "host_layer/y4m.h"

namespace erasefx::cli {

// The clip at `path`, 8-bit 4:2:0; throws Failure when it cannot be read.
std::unique_ptr<FrameSource> OpenY4mClip(const std::string& path);

// A y4m file's header, read without taking its frames.
hosting::Y4mStream PeekY4m(const std::string& path);

// The y4m chroma tag as ffmpeg names the layout, for messages.
std::string Y4mPixelFormat(const std::string& chroma);

}  // namespace erasefx::cli
