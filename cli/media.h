// Where frames come from and where they go: still images, y4m clips (files
// or standard streams), numbered image files, and other containers through
// the ffmpeg program.
#pragma once

#include <memory>
#include <string>

#include "cli/picture.h"
#include "cli/y4m.h"

namespace erasefx::cli {

class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // "-" is a y4m clip on standard input; .y4m a clip; PNG, JPEG and the
  // other image types OpenCV decodes a still; anything else a container
  // decoded by ffmpeg. Throws Failure for an unreadable input.
  static std::unique_ptr<FrameSource> Open(const std::string& path);

  virtual bool IsClip() const = 0;
  virtual const Y4mStream& stream() const = 0;
  // The next frame of a clip, or the still again; false at a clip's end.
  virtual bool Next(Picture& picture) = 0;
  const std::string& name() const { return name_; }

 protected:
  std::string name_;
};

class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // "-" is a y4m clip on standard output; .y4m a clip; a name with a %d
  // conversion numbered image files (frame-%04d.png); another image name a
  // single still; anything else a container encoded by ffmpeg.
  static std::unique_ptr<FrameSink> Open(const std::string& path, const Y4mStream& stream);
  // True when the name takes one picture only.
  static bool IsSingleStill(const std::string& path);
  // Throws UsageError for a pattern that is not a single %d conversion.
  static void CheckPattern(const std::string& path);

  virtual void Write(const Picture& picture) = 0;
  // Makes the output visible under its name; until then nothing is.
  virtual void Commit() = 0;
};

bool IsStillName(const std::string& path);

}  // namespace erasefx::cli
