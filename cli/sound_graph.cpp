#include "cli/sound_graph.h"

#include <cstdio>

#include "host_layer/crossfade.h"

namespace erasefx::cli {
using namespace erasefx::hosting;  // the host library the command is built on
namespace {

std::string SecondsText(double seconds) {
  char text[64];
  std::snprintf(text, sizeof(text), "%.6f", seconds);
  return text;
}

// The filters that make one clip's part of the sound: its own sound moved
// to the clip's time (its lead kept), brought to the output's format, cut
// to the part and padded with silence where it runs short; or silence.
std::string SoundPartFilter(const SoundPart& part, int input,
                            const SoundPlan& plan) {
  const std::string format = "aresample=" + std::to_string(plan.sampleRate) +
                             ",aformat=channel_layouts=" + plan.channelLayout;
  const std::string length = SecondsText(part.seconds);
  if (part.file.empty())
    return "anullsrc=r=" + std::to_string(plan.sampleRate) +
           ":cl=" + plan.channelLayout + ",atrim=end=" + length;
  std::string filter = "[" + std::to_string(input) + ":a:0]asetpts=PTS-STARTPTS,";
  if (part.soundLead > 0)
    filter += "adelay=delays=" + SecondsText(part.soundLead * 1000) + ":all=1,";
  if (part.soundLead < 0)
    filter +=
        "atrim=start=" + SecondsText(-part.soundLead) + ",asetpts=PTS-STARTPTS,";
  return filter + format + ",apad,atrim=start=" + SecondsText(part.fromSeconds) +
         ":end=" + SecondsText(part.fromSeconds + part.seconds) +
         ",asetpts=PTS-STARTPTS";
}

// The sound's inputs (after the pictures, input 0) and the filter graph

}  // namespace

void AddSoundInputs(const SoundPlan& plan, std::vector<std::string>& args) {
  std::string graph;
  int input = 1;
  for (size_t i = 0; i < plan.parts.size(); ++i) {
    const SoundPart& part = plan.parts[i];
    if (!part.file.empty()) args.insert(args.end(), {"-vn", "-i", part.file});
    graph += SoundPartFilter(part, part.file.empty() ? 0 : input++, plan) + "[p" +
             std::to_string(i) + "];";
  }
  std::string joined = "[p0]";
  for (size_t j = 0; j < plan.crossFades.size(); ++j) {
    const std::string out = "[x" + std::to_string(j + 1) + "]";
    graph += joined + "[p" + std::to_string(j + 1) +
             "]acrossfade=d=" + SecondsText(plan.crossFades[j]) +
             ":c1=" + hosting::kCrossFadeCurve + ":c2=" + hosting::kCrossFadeCurve +
             out + ";";
    joined = out;
  }
  graph += joined + "anull[aout]";
  args.insert(args.end(),
              {"-filter_complex", graph, "-map", "0:v", "-map", "[aout]"});
}

}  // namespace erasefx::cli
