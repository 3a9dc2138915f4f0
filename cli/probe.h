// What ffprobe says of a file before its frames are read: its streams,
// colour, length, sound and pixel shape.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "cli/colour_tags.h"

namespace erasefx::cli {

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

// ffprobe's description of the first video and the first audio stream.
// Without ffprobe nothing is known beyond what the frames themselves show.
ClipFacts Probe(const std::string& path);

// The video frames of a container, counted by reading it through (ffprobe);
// -1 when that fails.
int64_t CountFrames(const std::string& path);

}  // namespace erasefx::cli
