/*
 * Picks the kind of output from its name alone: y4m, then numbered stills, then a single still,
 * with every other name left to ffmpeg.
 */
#include "cli/frame_sink.h"

#include "cli/ffmpeg_sink.h"
#include "cli/media_names.h"
#include "cli/output_file.h"
#include "cli/still_sink.h"
#include "cli/y4m_sink.h"
#include "host_layer/errors.h"

namespace erasefx::cli {
using namespace erasefx::hosting;  // the host library the command is built on

// Must stay the negation of the y4m and still tests in Open.
bool FrameSink::IsEncoded(const std::string& path) {
  return path != "-" && LowerExtension(path) != ".y4m" && !IsStillName(path);
}

// Even "%%" rules a name out: Open sends "a%%.png" to CheckPattern, which counts no conversion and
// throws.
bool FrameSink::IsSingleStill(const std::string& path) {
  return IsStillName(path) && path.find('%') == std::string::npos;
}

void FrameSink::CheckPattern(const std::string& path) {
  int conversions = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '%') continue;
    if (i + 1 < path.size() && path[i + 1] == '%') {
      ++i;
      continue;
    }
    // Passes over at most three digits: "%04d" stops at its 'd', but "%0004d" stops at the 4 and
    // is refused.
    size_t j = i + 1;
    while (j < path.size() && j < i + 4 && path[j] >= '0' && path[j] <= '9') ++j;
    if (j >= path.size() || path[j] != 'd')
      throw UsageError("the output pattern " + path +
                       " needs one %d (like frame-%04d.png)");
    ++conversions;
    i = j;
  }
  if (conversions != 1)
    throw UsageError("the output pattern " + path +
                     " needs exactly one %d (like frame-%04d.png)");
}

std::unique_ptr<FrameSink> FrameSink::Open(const std::string& path,
                                           const Y4mStream& stream,
                                           const EncodeSettings& settings) {
  if (path == "-" || LowerExtension(path) == ".y4m")
    return OpenY4mSink(path, stream);
  // Comes before the single still, which would otherwise take patterns too; "50%.mp4" falls
  // through to ffmpeg unchecked.
  if (path.find('%') != std::string::npos && IsStillName(path)) {
    CheckPattern(path);
    return OpenPatternSink(path);
  }
  if (IsStillName(path)) return OpenStillSink(path);
  return OpenFfmpegSink(path, stream, settings);
}

}  // namespace erasefx::cli
