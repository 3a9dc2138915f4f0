// What ffmpeg's encoder is told for an encoded output.
#pragma once

#include <string>
#include <vector>

#include "cli/colour_tags.h"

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

}  // namespace erasefx::cli
