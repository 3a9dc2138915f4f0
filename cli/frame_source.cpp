#include "cli/frame_source.h"

#include <unistd.h>

#include <cerrno>

#include "cli/ffmpeg_source.h"
#include "cli/media_names.h"
#include "cli/output_file.h"
#include "cli/still_source.h"
#include "cli/subprocess.h"
#include "cli/y4m_source.h"
#include "host_layer/errors.h"

namespace erasefx::cli {
using namespace erasefx::hosting;  // the host library the command is built on

void RequireReadable(const std::string& path) {
  if (access(path.c_str(), R_OK) != 0)
    throw Failure("cannot read " + path + ": " + ErrnoText(errno));
}

std::unique_ptr<FrameSource> FrameSource::Open(const std::string& path) {
  if (path != "-" && LowerExtension(path) == ".y4m") {
    // A y4m clip of another layout takes the way of the same content in
    // any other container: through ffmpeg, said on standard error.
    const Y4mStream header = PeekY4m(path);
    if (!Y4mReader::IsPlain420(header.chroma) && !FindProgram("ffmpeg").empty()) {
      NoteConversionTo420(path, Y4mPixelFormat(header.chroma));
      return OpenFfmpegClip(path, nullptr, "yuv420p");
    }
  }
  if (path == "-" || LowerExtension(path) == ".y4m") return OpenY4mClip(path);
  if (IsStillName(path)) return OpenStill(path);
  return OpenFfmpegClip(path, nullptr);
}

std::unique_ptr<FrameSource> FrameSource::OpenFitted(const std::string& path,
                                                     int width, int height) {
  return OpenFittedStill(path, width, height);
}

std::unique_ptr<FrameSource> FrameSource::OpenConverted(
    const std::string& path, const Conversion& conversion) {
  if (path == "-")
    throw Failure(
        "standard input cannot be converted; convert the clip before the pipe");
  return OpenFfmpegClip(path, &conversion);
}

}  // namespace erasefx::cli
