// The sound of a splice as ffmpeg's inputs and filter graph: each clip's
// part cut and brought to one format, cross-faded at each junction.
#pragma once

#include <string>
#include <vector>

namespace erasefx::cli {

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

// The sound's inputs (after the pictures, input 0) and the filter graph
// that joins the parts with a cross-fade at every junction.
void AddSoundInputs(const SoundPlan& plan, std::vector<std::string>& args);

}  // namespace erasefx::cli
