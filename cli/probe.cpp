/*
 * Runs ffprobe as a child process and turns its text into facts about a clip. Probe gathers
 * key=value lines in a map and reads them out at a section's closing tag, so the order of fields
 * within a section does not matter. The sound's offset and the estimated frame count wait until
 * the whole report is read, because they may combine values from different sections. When ffprobe
 * is not found or does not finish well, Probe returns facts with probed still false and
 * CountFrames returns -1.
 */
#include "cli/probe.h"

#include <cstdlib>
#include <map>
#include <sstream>

#include "cli/ffmpeg_program.h"
#include "cli/subprocess.h"
#include "host_layer/counts.h"

namespace erasefx::cli {
using namespace erasefx::hosting;  // the host library the command is built on
namespace {

// Turns ffprobe's placeholder words into the empty string, which is how ColourTags and ClipFacts
// mark an unknown field.
std::string Known(const std::string& value) {
  return value == "unknown" || value == "unspecified" || value == "N/A" ? "" : value;
}

// "30000/1001" or "30000:1001" as a double; 0 when not a rate.
double RateValue(const std::string& rate) {
  const size_t split = rate.find_first_of("/:");
  if (split == std::string::npos) return 0;
  const double num = std::atof(rate.substr(0, split).c_str());
  const double den = std::atof(rate.substr(split + 1).c_str());
  // Both parts must be positive, so ffprobe's "0/0" for an undefined rate gives 0 rather than a
  // division by zero. "30000/1001" gives about 29.97.
  return num > 0 && den > 0 ? num / den : 0;
}

}  // namespace

ClipFacts Probe(const std::string& path) {
  ClipFacts facts;
  // Drops the default "yuv420p", so a file that could not be probed does not claim a pixel format.
  facts.pixelFormat.clear();
  const std::string ffprobe = FindProgram("ffprobe");
  if (ffprobe.empty()) return facts;
  // nw=0 keeps the [STREAM] and [FORMAT] wrapper lines, which the loop below depends on to tell
  // one section from the next.
  ChildProcess child(
      {ffprobe, "-v", "error", "-show_entries",
       "stream=codec_type,codec_name,pix_fmt,r_frame_rate,avg_frame_rate,nb_frames,"
       "duration,start_time,field_order,color_range,color_space,color_transfer,"
       "color_primaries,sample_aspect_ratio,sample_rate,channels,channel_layout:"
       "stream_side_data=rotation:format=duration",
       "-of", "default=nw=0", path},
      ChildProcess::Pipe::kFromChild);
  const std::string text = ReadAll(child);
  if (!child.Finish()) return facts;
  facts.probed = true;

  std::istringstream lines(text);
  std::string line, section;
  std::map<std::string, std::string> fields;
  bool video = false;
  double rate = 0, videoSeconds = -1, fileSeconds = -1;
  double videoStart = 0, soundStart = 0;
  while (std::getline(lines, line)) {
    // A stream's side data (its rotation) is a section within it.
    if (line == "[SIDE_DATA]" || line == "[/SIDE_DATA]") continue;
    if (line.size() > 2 && line[0] == '[' && line[1] != '/') {
      section = line;
      // Without this, a field missing from one stream would keep the value of the stream before
      // it.
      fields.clear();
      continue;
    }
    const size_t equals = line.find('=');
    if (equals != std::string::npos) {
      fields[line.substr(0, equals)] = line.substr(equals + 1);
      continue;
    }
    if (line == "[/FORMAT]" && Known(fields["duration"]) != "")
      fileSeconds = std::atof(fields["duration"].c_str());
    if (line != "[/STREAM]") continue;
    // Only the first stream of each kind counts: the one ffmpeg picks.
    if (fields["codec_type"] == "video" && !video) {
      video = true;
      facts.pixelFormat = fields["pix_fmt"];
      facts.colour = {Known(fields["color_primaries"]),
                      Known(fields["color_transfer"]), Known(fields["color_space"]),
                      Known(fields["color_range"])};
      rate = RateValue(fields["r_frame_rate"]);
      facts.codec = fields["codec_name"];
      facts.averageRate = RateValue(fields["avg_frame_rate"]);
      facts.rate = rate;
      // A stream without rotation side data has an empty field here, which atof reads as 0.
      facts.rotation = static_cast<int>(std::atof(fields["rotation"].c_str()));
      facts.frames = WholeNumber(fields["nb_frames"]);
      facts.framesExact = facts.frames > 0;
      if (Known(fields["duration"]) != "")
        videoSeconds = std::atof(fields["duration"].c_str());
      videoStart = std::atof(Known(fields["start_time"]).c_str());
      const std::string aspect = Known(fields["sample_aspect_ratio"]);
      // "0:1" is ffprobe's way of saying the pixel shape is undefined, so the aspect stays empty.
      if (aspect != "0:1") facts.aspect = aspect;
    }
    if (fields["codec_type"] == "audio" && !facts.audio) {
      facts.audio = true;
      facts.sampleRate = static_cast<int>(WholeNumber(fields["sample_rate"]));
      facts.channels = static_cast<int>(WholeNumber(fields["channels"]));
      facts.channelLayout = Known(fields["channel_layout"]);
      soundStart = std::atof(Known(fields["start_time"]).c_str());
    }
  }
  facts.video = video;
  // Negative when the sound starts first: sound at 1.40 s and picture at 1.48 s give -0.08. With
  // either stream absent it stays 0.
  if (facts.audio && video) facts.soundLead = soundStart - videoStart;
  // A clip whose rate varies is decoded at a constant one, with frames
  // repeated or dropped: its stored count is not what is read.
  if (facts.VariesInRate()) {
    // For example, a rate of 30 with an average of 29.5 differs by 0.5, over the tolerance of
    // 0.03. Clearing the count sends it to the estimate below.
    facts.frames = -1;
    facts.framesExact = false;
  }
  if (facts.frames <= 0) {
    // The video stream's own duration comes first, since the file's can be longer when the sound
    // outlasts the picture.
    const double seconds = videoSeconds > 0 ? videoSeconds : fileSeconds;
    // 10 seconds at 25 frames per second estimate 250 frames. framesExact is false whenever this
    // point is reached, so callers can tell the estimate from a stored count.
    facts.frames = rate > 0 && seconds > 0 ? ToCount(seconds * rate) : -1;
  }
  return facts;
}

int64_t CountFrames(const std::string& path) {
  const std::string ffprobe = FindProgram("ffprobe");
  if (ffprobe.empty()) return -1;
  // Counts the packets of the first video stream, which means reading the whole file but not
  // decoding it.
  ChildProcess child({ffprobe, "-v", "error", "-select_streams", "v:0",
                      "-count_packets", "-show_entries", "stream=nb_read_packets",
                      "-of", "csv=p=0", path},
                     ChildProcess::Pipe::kFromChild);
  std::string text = ReadAll(child);
  if (!child.Finish()) return -1;
  // The csv line can end in a comma as well as a newline; "250,\n" is trimmed to "250" before it
  // is parsed.
  while (!text.empty() && (text.back() == '\n' || text.back() == ','))
    text.pop_back();
  return WholeNumber(text);
}

}  // namespace erasefx::cli
