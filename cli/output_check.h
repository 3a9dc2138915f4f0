// The one checker of where a command writes: -o's kind for what the
// request draws, a numbered-file pattern's one %d, a name whose type can be
// told, no output over an input, and standard input read at most once.
// Every subcommand runs it before anything is loaded or read.
#pragma once

#include <string>
#include <vector>

namespace erasefx::cli {

// What a request draws, and so which outputs take it; each says its own
// refusal in the words of the option that asked for it.
struct OutputRequest {
  enum class Draws {
    kAnyOutput,   // render --at: one picture, or a clip or pattern of one frame
    kOnePicture,  // the demo's contact sheet
    kOneFrame,    // render --time: a picture or a y4m clip
    kManyFrames,  // render --frames and splice: a clip or a pattern
  };
  Draws draws = Draws::kAnyOutput;
  // Who asks, as the refusal names it: "splice", "--frames 30".
  std::string asker;
  // An option asks ("--frames 30 needs ..."), not a command ("splice
  // writes ...").
  bool byOption = false;

  static OutputRequest AtFraction() { return {Draws::kAnyOutput, "--at", true}; }
  static OutputRequest Frames(int frames) {
    return {Draws::kManyFrames, "--frames " + std::to_string(frames), true};
  }
  static OutputRequest AtTime() { return {Draws::kOneFrame, "--time", true}; }
  static OutputRequest Splice() { return {Draws::kManyFrames, "splice"}; }
  static OutputRequest Demo() { return {Draws::kOnePicture, "the demo"}; }
};

// Throws UsageError when `out` cannot take what the request draws.
void CheckOutputKind(const OutputRequest& request, const std::string& out);

// The kind, then the inputs (standard input at most once), then the name
// (a pattern's %d, a folder, no extension), then that `out` is none of the
// inputs by any path or link. Throws UsageError naming what to give instead.
void CheckOutput(const OutputRequest& request, const std::string& out,
                 const std::vector<std::string>& inputs);

// Standard input is read as a clip at most once.
void RefuseStdinTwice(const std::vector<std::string>& inputs);

// A folder, or a name whose type cannot be told, gets a message that says
// what to give instead.
void CheckOutputName(const std::string& out);

// An output that is one of the inputs, by any path or link, would be
// destroyed while it is read; so would a file given as standard output
// (-o - 1<>a.y4m, or >>a.y4m).
void RefuseOutputOverInput(const std::string& out,
                           const std::vector<std::string>& inputs);

}  // namespace erasefx::cli
