/*
 * Judges an output name against what the request draws and against the inputs, throwing UsageError
 * at the first rule broken and returning silently otherwise. CheckOutput chains the other
 * functions, starting with the kind of output, so a name of the wrong kind is reported before the
 * filesystem is asked about it. The folder and same-file checks look at the disk through stat and
 * fstat; they open and change nothing.
 */
#include "cli/output_check.h"

#include <sys/stat.h>

#include <algorithm>

#include "cli/frame_sink.h"
#include "cli/frame_source.h"
#include "cli/media_names.h"
#include "cli/output_file.h"
#include "host_layer/errors.h"

namespace erasefx::cli {
using namespace erasefx::hosting;  // the host library the command is built on

void CheckOutputKind(const OutputRequest& request, const std::string& out) {
  using Draws = OutputRequest::Draws;
  const bool still = FrameSink::IsSingleStill(out);
  switch (request.draws) {
    case Draws::kAnyOutput: return;
    case Draws::kOnePicture:
      if (!still)
        throw UsageError(request.asker +
                         " writes one picture (like erasefx-demo.png), not " + out);
      return;
    case Draws::kOneFrame:
      // "-" has no extension to test, yet it is a y4m clip on standard output, so it is accepted
      // by name.
      if (!still && LowerExtension(out) != ".y4m" && out != "-")
        throw UsageError(
            request.asker +
            " draws one frame: -o needs a picture or a .y4m clip, not " + out);
      return;
    case Draws::kManyFrames:
      if (!still) return;
      if (request.byOption)
        throw UsageError(request.asker +
                         " needs a numbered-file pattern "
                         "(frame-%04d.png) or a clip (.y4m) for -o, not the "
                         "single picture " +
                         out);
      throw UsageError(request.asker +
                       " writes many frames: -o needs a numbered-file pattern "
                       "(frame-%04d.png) or a clip "
                       "(.y4m), not the single picture " +
                       out);
  }
}

void CheckOutput(const OutputRequest& request, const std::string& out,
                 const std::vector<std::string>& inputs) {
  CheckOutputKind(request, out);
  RefuseStdinTwice(inputs);
  // A percent sign is held to the pattern rules in picture names alone; in "50%.mp4" it is an
  // ordinary character.
  if (out.find('%') != std::string::npos && IsStillName(out))
    FrameSink::CheckPattern(out);
  CheckOutputName(out);
  RefuseOutputOverInput(out, inputs);
}

void RefuseStdinTwice(const std::vector<std::string>& inputs) {
  if (std::count(inputs.begin(), inputs.end(), "-") > 1)
    throw UsageError("only one input can be standard input");
}

void CheckOutputName(const std::string& out) {
  if (out == "-") return;
  struct stat status;
  // A failing stat is no error here, since the output usually does not exist yet. It also fails
  // for an empty name, so out.back() below is reached with at least one character.
  if (stat(out.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
    throw UsageError(out + " is a folder; give -o a file name in it, like " + out +
                     (out.back() == '/' ? "" : "/") + "out.mp4");
  if (LowerExtension(out).empty())
    throw UsageError("-o " + out +
                     " has no extension to tell its type; add one: .mp4 or .mkv "
                     "(encoded, with sound), .y4m (raw clip), or a pattern like "
                     "frame-%04d.png");
}

void RefuseOutputOverInput(const std::string& out,
                           const std::vector<std::string>& inputs) {
  struct stat output;
  const bool toStdout = out == "-";
  // Standard output matters just when it is redirected to a regular file; a terminal or pipe
  // cannot be overwritten. A named output that does not exist yet cannot be one of the inputs
  // either.
  if (toStdout ? fstat(1, &output) != 0 || !S_ISREG(output.st_mode)
               : stat(out.c_str(), &output) != 0)
    return;
  const std::string shown = toStdout ? "on standard output" : out;
  for (const std::string& input : inputs) {
    struct stat in;
    // Standard input may be the very file (erasefx splice - b.y4m -o a.y4m < a.y4m).
    const bool found =
        input == "-" ? fstat(0, &in) == 0 : stat(input.c_str(), &in) == 0;
    // Device and inode together identify a file, so "a.y4m", "./a.y4m", a symbolic link and a hard
    // link to it all compare equal where their texts differ. An input that cannot be examined is
    // passed over.
    if (found && in.st_dev == output.st_dev && in.st_ino == output.st_ino)
      throw UsageError("the output " + shown + " is the input " +
                       (input == "-" ? "on standard input" : input) +
                       (toStdout ? "; send standard output elsewhere"
                                 : "; choose another name for -o"));
  }
}

}  // namespace erasefx::cli
