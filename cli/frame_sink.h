// Where frames go: a still, numbered image files, a y4m clip (a file or
// standard output), or another container encoded by the ffmpeg program.
#pragma once

#include <memory>
#include <string>

#include "cli/encoder_settings.h"
#include "cli/sound_graph.h"
#include "host_layer/picture.h"
#include "host_layer/y4m.h"

namespace erasefx::cli {

class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // "-" is a y4m clip on standard output; .y4m a clip; a name with a %d
  // conversion numbered image files (frame-%04d.png); another image name a
  // single still; anything else a container encoded by ffmpeg.
  static std::unique_ptr<FrameSink> Open(const std::string& path,
                                         const hosting::Y4mStream& stream,
                                         const EncodeSettings& settings = {});
  // True when the name takes one picture only.
  static bool IsSingleStill(const std::string& path);
  // True when the output goes through ffmpeg (and can carry sound).
  static bool IsEncoded(const std::string& path);
  // Throws UsageError for a pattern that is not a single %d conversion.
  static void CheckPattern(const std::string& path);

  virtual void Write(const hosting::Picture& picture) = 0;
  // The sound to put beside the pictures written, for an output that
  // carries sound (IsEncoded); call before Commit.
  virtual void AddSound(const SoundPlan& plan) { (void)plan; }
  // Makes the output visible under its name; until then nothing is.
  virtual void Commit() = 0;
};

}  // namespace erasefx::cli
