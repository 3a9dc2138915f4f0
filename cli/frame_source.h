// Where frames come from: still images, y4m clips (files or standard
// input), and other containers through the ffmpeg program.
#pragma once

#include <memory>
#include <string>

#include "cli/colour_tags.h"
#include "cli/probe.h"
#include "host_layer/picture.h"
#include "host_layer/y4m.h"

namespace erasefx::cli {

// How an input is converted on its way in (through ffmpeg): scaled and
// padded to a size and described as `colour`, and/or resampled to a rate.
struct Conversion {
  int width = 0;  // 0: keep the size
  int height = 0;
  ColourTags colour;
  std::string rate;  // y4m form "30000:1001"; "": keep the rate
  // The output's pixel aspect "w:h": the clip is scaled by its shape on
  // screen (its own pixel aspect honoured) to fit in pixels of this shape.
  std::string aspect = "1:1";
};

class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // "-" is a y4m clip on standard input; .y4m a clip; PNG, JPEG and the
  // other image types OpenCV decodes a still; anything else a container
  // decoded by ffmpeg. A clip that is not 8-bit 4:2:0 (10-bit, 4:4:4) is
  // converted to it by ffmpeg, with a note on standard error; a full-range
  // clip keeps its range and codes.
  // Throws Failure for an unreadable input.
  static std::unique_ptr<FrameSource> Open(const std::string& path);
  // The picture at `path` scaled to fit `width` x `height`, keeping its
  // aspect, centred on black.
  static std::unique_ptr<FrameSource> OpenFitted(const std::string& path, int width,
                                                 int height);
  // The clip at `path` through ffmpeg's scaler and rate converter.
  static std::unique_ptr<FrameSource> OpenConverted(const std::string& path,
                                                    const Conversion& conversion);

  virtual bool IsClip() const = 0;
  virtual const hosting::Y4mStream& stream() const = 0;
  const ClipFacts& facts() const { return facts_; }
  // The matrix and range its frames are converted with, BT.601 limited
  // unless told.
  void UseColour(hosting::ColourMatrix matrix, hosting::ColourRange range) {
    matrix_ = matrix;
    range_ = range;
  }
  // The next frame of a clip, or the still again; false at a clip's end.
  virtual bool Next(hosting::Picture& picture) = 0;
  // Gives back what decoding holds (a decoder process and its frames) until
  // the first frame is read; a source that holds little ignores it.
  virtual void Park() {}
  const std::string& name() const { return name_; }

 protected:
  std::string name_;
  ClipFacts facts_;
  hosting::ColourMatrix matrix_ = hosting::ColourMatrix::kBt601;
  hosting::ColourRange range_ = hosting::ColourRange::kLimited;
};

// A clip read through a y4m reader, frame by frame.
class ClipSource : public FrameSource {
 public:
  bool IsClip() const override { return true; }
  const hosting::Y4mStream& stream() const override {
    return reader_ ? reader_->stream() : endedStream_;
  }
  bool Next(hosting::Picture& picture) override {
    picture = hosting::Picture{};
    picture.matrix = matrix_;
    picture.range = range_;
    return reader_->Next(picture.yuv);
  }

 protected:
  // Closes the reader at the clip's end; its header stays known.
  void CloseReader() {
    endedStream_ = reader_->stream();
    reader_.reset();
  }

  std::unique_ptr<hosting::Y4mReader> reader_;
  hosting::Y4mStream endedStream_;
};

// Throws Failure when `path` cannot be read, with the system's reason.
void RequireReadable(const std::string& path);

}  // namespace erasefx::cli
