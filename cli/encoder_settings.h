// What ffmpeg's encoder is told for an encoded output.
#pragma once

#include <string>
#include <vector>

#include "cli/colour_tags.h"
#include "cli/commands.h"

namespace erasefx::cli {

// What the encoder is told; empty fields leave ffmpeg's defaults.
struct EncodeSettings {
  std::string codec;
  std::string crf;
  std::string preset;
  std::vector<std::string> extraArguments;  // passed through as given
  ColourTags colour;                        // written on the output
  bool noSound = false;                     // -an among the extra arguments
};

// Splits a pass-through argument text at blanks, without a shell: single
// or double quotes keep blanks inside an argument. Throws UsageError for an
// unclosed quote.
std::vector<std::string> SplitArguments(const std::string& text);

// The encoder settings of --codec, --crf, --preset and --ffmpeg-output-args
// for `out`, which carries `colour`. Throws UsageError for an option that
// is not an encoder's, a quality out of range, or encoder options for an
// output ffmpeg does not encode.
EncodeSettings EncoderFor(const std::string& out, const MediaOptions& media,
                          const ColourTags& colour);

}  // namespace erasefx::cli
