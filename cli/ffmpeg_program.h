// Running the ffmpeg and ffprobe programs: finding them, how much they
// say, and their own reason when they fail, in the user's names.
#pragma once

#include <cstdint>
#include <string>

#include "cli/subprocess.h"

namespace erasefx::cli {

// The ffmpeg program; throws Failure naming `forWhat` when it is not
// installed.
std::string FfmpegPath(const std::string& forWhat);

// ffmpeg's -v level: its own messages only when asked for (--verbose).
const char* HelperLogLevel();

// ffmpeg's word on a failure, naming the output as the user gave it: the
// temporary files it was given (`hidden`, `alsoHidden`) become `shown`.
// "" when it said nothing, else ": " and its reason.
std::string HelperReason(const ChildProcess& child, const std::string& hidden,
                         const std::string& shown,
                         const std::string& alsoHidden = "");

// All a child writes on its standard output.
std::string ReadAll(ChildProcess& child);

// A count as a helper prints it; -1 when it is not one.
int64_t WholeNumber(const std::string& text);

}  // namespace erasefx::cli
