// Where frames come from and where they go: still images, y4m clips (files
// or standard streams), numbered image files, and other containers through
// the ffmpeg program.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosting/picture.h"
#include "hosting/y4m.h"

namespace erasefx::cli {

// A clip's colour description as ffmpeg names it ("bt709", "tv"); an empty
// field is unknown.
struct ColourTags {
  std::string primaries;
  std::string transfer;
  std::string matrix;
  std::string range;

  bool Known() const { return !(primaries + transfer + matrix + range).empty(); }
  // Two descriptions conflict when a field is known in both and differs.
  bool ConflictsWith(const ColourTags& other) const;
  // Each field from this one where known, else from `other`.
  ColourTags Or(const ColourTags& other) const;
  // "bt709/bt709/bt709/tv" (primaries/transfer/matrix/range), "untagged".
  std::string Text() const;
  // HD material: the BT.709 matrix.
  bool IsBt709() const { return matrix == "bt709"; }
  // Codes from 0 to 255 (JPEG, yuvj420p); an unknown range is limited.
  bool IsFullRange() const { return range == "pc"; }
};

// What is known of an input before its frames are read.
struct ClipFacts {
  std::string pixelFormat = "yuv420p";  // as ffmpeg names it
  ColourTags colour;
  int64_t frames = -1;       // -1: not known before the end
  bool framesExact = false;  // stored, not estimated from the duration
  // Counted from the file's size (a y4m file): the frames are there, and
  // the clip ends after them.
  bool framesCounted = false;
  bool audio = false;
  int sampleRate = 0;
  int channels = 0;
  std::string channelLayout;
  // Where the sound starts less where the picture starts, in seconds: the
  // clip's time 0 is its first picture, and its sound keeps this distance.
  double soundLead = 0;
  std::string aspect;      // the pixel aspect ("1:1", "16:15"); "" unknown
  bool probed = false;     // ffprobe read the file: what follows is known
  bool video = false;      // it has a video stream
  std::string codec;       // the video's, as ffmpeg names it
  double rate = 0;         // the stream's frame rate, and its average: they
  double averageRate = 0;  // differ for a variable-rate clip
  int rotation = 0;        // the display's turn in degrees (counter-clockwise)

  bool VariesInRate() const {
    return rate > 0 && averageRate > 0 && std::abs(averageRate - rate) > rate * 1e-3;
  }
};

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

// The sound of a splice, known once the pictures are written: each clip's
// part (the stretch of it that is shown, its transitions included), and a
// cross-fade over each junction's transition. A clip without sound gives
// silence.
struct SoundPart {
  std::string file;        // whose sound; "" for silence
  double soundLead = 0;    // ClipFacts::soundLead of the file
  double fromSeconds = 0;  // the part's start in the clip
  double seconds = 0;      // the part's length
};

struct SoundPlan {
  std::vector<SoundPart> parts;
  std::vector<double> crossFades;  // seconds, one per junction
  int sampleRate = 48000;
  std::string channelLayout = "stereo";
};

// What the encoder is told; empty fields leave ffmpeg's defaults.
struct EncodeSettings {
  std::string codec;
  std::string crf;
  std::string preset;
  std::vector<std::string> extraArguments;  // passed through as given
  ColourTags colour;                        // written on the output
  bool noSound = false;                     // -an among the extra arguments
};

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

bool IsStillName(const std::string& path);

// The video frames of a container, counted by reading it through (ffprobe);
// -1 when that fails.
int64_t CountFrames(const std::string& path);

// Splits a pass-through argument text at blanks, without a shell: single
// or double quotes keep blanks inside an argument. Throws UsageError for an
// unclosed quote.
std::vector<std::string> SplitArguments(const std::string& text);

}  // namespace erasefx::cli
