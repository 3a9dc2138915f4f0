// Any container ffmpeg writes as an output, encoded from y4m through a
// pipe, with the splice's sound added once the pictures are written.
#pragma once

#include <memory>
#include <string>

#include "cli/frame_sink.h"

namespace erasefx::cli {

// The encoded file `path`, made visible only once it reads back whole.
std::unique_ptr<FrameSink> OpenFfmpegSink(const std::string& path,
                                          const hosting::Y4mStream& stream,
                                          const EncodeSettings& settings);

}  // namespace erasefx::cli
