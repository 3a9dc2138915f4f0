// The four commands of erasefx, one file each (list_command.cpp,
// render_command.cpp, splice_command.cpp, demo_command.cpp), and their
// options. Each returns normally on success and throws Failure or
// UsageError with the one line to show otherwise.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host_layer/picture.h"

namespace erasefx::cli {

struct CommonOptions {
  std::string plugin;  // empty: the library installed beside the command
  bool quiet = false;
  bool verbose = false;  // ffmpeg's own messages too
  int threads = 0;       // 0: every core
};

// How mismatched clips are brought together, and how an encoded output is
// written.
struct MediaOptions {
  bool fit = false;  // scale and pad the second input to the first's size and colour
  bool fps = false;  // resample the second input to the first's frame rate
  std::string codec;
  std::string crf;
  std::string preset;
  std::string ffmpegOutputArgs;
};

struct ListOptions {
  bool json = false;
  bool details = false;  // --long
};

struct RenderOptions {
  std::string transition;
  std::string from;
  std::string to;
  std::string out;
  std::optional<double> at;
  int frames = 0;
  // One frame of a planned splice of the two clips: the frame shown at
  // `time`, with a transition of `overlap` from `offset` (or A's last).
  std::string time;
  std::string overlap;
  std::string offset;
  std::string ease = "linear";
  hosting::RenderFormat format = hosting::RenderFormat::kPlanar;
  MediaOptions media;
};

// A sequence of clips joined at each junction by a transition. Each of
// transitions, overlaps, offsets and eases holds one value for every
// junction, or one per junction in order (offsets may be empty: each
// transition then covers its outgoing clip's last frames).
struct SpliceOptions {
  std::vector<std::string> clips;
  std::string edl;  // an edit list file instead of clips and junction options
  std::vector<std::string> transitions;
  std::vector<std::string> overlaps;  // "45f", "1.5s", or a bare count of frames
  std::vector<std::string> offsets;   // "75f", "2.5s", or bare seconds
  std::vector<std::string> eases;
  std::string stillDuration;  // "": the overlaps and a second
  bool noAudio = false;
  std::string out;
  hosting::RenderFormat format = hosting::RenderFormat::kPlanar;
  MediaOptions media;
};

struct DemoOptions {
  std::string out = "erasefx-demo.png";
  std::string pictures;            // a folder: write the two pictures there instead
  std::string size = "1920x1080";  // of the pictures
};

void RunList(const CommonOptions& common, const ListOptions& options);
void RunRender(const CommonOptions& common, const RenderOptions& options);
void RunSplice(const CommonOptions& common, const SpliceOptions& options);
void RunDemo(const CommonOptions& common, const DemoOptions& options);

}  // namespace erasefx::cli
