// Any container ffmpeg reads as a source, decoded to 8-bit 4:2:0 y4m
// through a pipe, converted on its way in when asked.
#pragma once

#include <memory>
#include <string>

#include "cli/frame_source.h"

namespace erasefx::cli {

// The clip at `path`, through `conversion` when given, decoded as
// `pixelFormat` when given (a y4m clip of another layout). Throws Failure
// for a file with no video, or one ffmpeg cannot decode.
std::unique_ptr<FrameSource> OpenFfmpegClip(const std::string& path,
                                            const Conversion* conversion,
                                            const std::string& pixelFormat = "");

// Says that `name`, of `pixelFormat`, is converted to 8-bit 4:2:0.
void NoteConversionTo420(const std::string& name, const std::string& pixelFormat);

// The ffmpeg filters of a conversion: the scaler keeps the aspect, pads to
// the size and converts the matrix and range; the rate filter drops or
// repeats frames.
std::string ConversionFilters(const Conversion& conversion);

}  // namespace erasefx::cli
