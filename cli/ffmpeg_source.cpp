#include "cli/ffmpeg_source.h"

#include <cstdio>
#include <vector>

#include "cli/ffmpeg_program.h"
#include "cli/subprocess.h"
#include "host_layer/errors.h"
#include "host_layer/timing.h"

namespace erasefx::cli {
using namespace erasefx::hosting;  // the host library the command is built on
namespace {

// 8-bit 4:2:0 in either range, or unknown: the renderers' own form.
bool Is420(const std::string& pixelFormat) {
  return pixelFormat.empty() || pixelFormat == "yuv420p" ||
         pixelFormat == "yuvj420p";
}

// A file with no picture to draw (sound only, text) is refused in our own
// words rather than with the message ffmpeg gives much later.
void RefuseNonVideo(const std::string& path, const ClipFacts& facts) {
  if (!facts.probed) return;
  if (!facts.video)
    throw Failure(path + " holds no video" + (facts.audio ? ", only sound" : "") +
                  ": give a clip or a picture");
  // ffmpeg reads any text as a picture of it.
  if (facts.codec == "ansi")
    throw Failure(path + " is text, not a clip or a picture");
}

// What ffmpeg does to a clip on its way in, beyond what was asked: said.
void NoteDecoding(const std::string& path, const ClipFacts& facts,
                  const Y4mStream& stream, bool converted) {
  if (facts.rotation % 360 != 0)
    Note(path + " is stored turned (display rotation " +
         std::to_string(facts.rotation) + " degrees); it is turned upright as it " +
         "is decoded, to " + std::to_string(stream.width) + "x" +
         std::to_string(stream.height));
  if (facts.VariesInRate() && !converted) {
    char average[32];
    std::snprintf(average, sizeof(average), "%.4g", facts.averageRate);
    char constant[32];
    std::snprintf(constant, sizeof(constant), "%.6g", FramesPerSecond(stream.rate));
    Note(path + "'s frame rate varies (" + average +
         " fps on average); its frames are made constant at " + constant +
         " fps by repeating or dropping frames");
  }
}

// Any container ffmpeg reads, decoded to 8-bit 4:2:0 y4m through a pipe.
class FfmpegSource final : public ClipSource {
 public:
  FfmpegSource(const std::string& path, const Conversion* conversion,
               const std::string& pixelFormat = "") {
    name_ = path;
    RequireReadable(path);
    const std::string ffmpeg = FfmpegPath("reading " + path);
    facts_ = Probe(path);
    RefuseNonVideo(path, facts_);
    if (!pixelFormat.empty()) facts_.pixelFormat = pixelFormat;
    std::vector<std::string> args{ffmpeg, "-nostdin", "-v",  HelperLogLevel(),
                                  "-i",   path,       "-an", "-sn"};
    args.insert(args.end(),
                {"-vf", ConversionFilters(conversion ? *conversion : Conversion{})});
    if (conversion != nullptr) {
      if (conversion->colour.Known()) facts_.colour = conversion->colour;
      if (!conversion->rate.empty()) {
        facts_.frames = -1;
        facts_.framesExact = false;
      }
    }
    // A full-range clip (yuvj420p, or tagged "pc") keeps its codes: its
    // frames come as yuvj420p, marked XCOLORRANGE=FULL.
    const bool full =
        facts_.pixelFormat.rfind("yuvj", 0) == 0 || facts_.colour.IsFullRange();
    if (full) facts_.colour.range = "pc";
    args.insert(args.end(), {"-f", "yuv4mpegpipe", "-pix_fmt",
                             full ? "yuvj420p" : "yuv420p", "-"});
    if (conversion == nullptr && !Is420(facts_.pixelFormat))
      NoteConversionTo420(path, facts_.pixelFormat);
    args_ = args;
    Start();
    NoteDecoding(path, facts_, reader_->stream(), conversion != nullptr);
  }
  // The decoder stops until the clip is next: its header stays known, and
  // the first frame read starts it again from the clip's start.
  void Park() override {
    if (!reader_ || started_) return;
    CloseReader();
    child_.reset();
    parked_ = true;
  }
  bool Next(Picture& picture) override {
    if (parked_) Restart();
    if (!reader_) return false;
    started_ = true;
    if (ClipSource::Next(picture)) return true;
    CloseReader();
    if (!child_->Finish())
      throw Failure("ffmpeg failed while decoding " + name_ +
                    HelperReason(*child_, "", ""));
    return false;
  }

 private:
  void Start() {
    child_ = std::make_unique<ChildProcess>(args_, ChildProcess::Pipe::kFromChild);
    try {
      reader_ = std::make_unique<Y4mReader>(child_->stream(), name_);
    } catch (const Failure&) {
      child_->Finish();
      throw Failure("ffmpeg could not decode " + name_ +
                    HelperReason(*child_, "", ""));
    }
  }
  void Restart() {
    parked_ = false;
    const Y4mStream before = endedStream_;
    Start();
    const Y4mStream& now = reader_->stream();
    if (now.width != before.width || now.height != before.height ||
        now.rate != before.rate)
      throw Failure(name_ + " changed while it was read");
  }

  std::vector<std::string> args_;
  std::unique_ptr<ChildProcess> child_;
  bool started_ = false;  // a frame was read
  bool parked_ = false;
};

}  // namespace

std::unique_ptr<FrameSource> OpenFfmpegClip(const std::string& path,
                                            const Conversion* conversion,
                                            const std::string& pixelFormat) {
  return std::make_unique<FfmpegSource>(path, conversion, pixelFormat);
}

void NoteConversionTo420(const std::string& name, const std::string& pixelFormat) {
  Note(name + " is " + pixelFormat +
       "; it is converted to 8-bit 4:2:0 (yuv420p), the only form the "
       "renderers draw");
}

std::string ConversionFilters(const Conversion& conversion) {
  // The clip's time 0 is its first picture, wherever the container starts.
  std::vector<std::string> filters{"setpts=PTS-STARTPTS"};
  if (conversion.width > 0) {
    const std::string w = std::to_string(conversion.width),
                      h = std::to_string(conversion.height);
    // First to the output's pixel shape, keeping the clip's shape on
    // screen (sar is 1 where the clip does not say), then to fit the size.
    const size_t colon = conversion.aspect.find(':');
    const std::string across = conversion.aspect.substr(0, colon);
    const std::string down = conversion.aspect.substr(colon + 1);
    filters.push_back("scale=trunc(iw*sar*" + down + "/" + across + "/2+0.5)*2:ih");
    std::string scale =
        "scale=" + w + ":" + h + ":force_original_aspect_ratio=decrease";
    if (!conversion.colour.matrix.empty())
      scale += ":out_color_matrix=" + conversion.colour.matrix;
    if (!conversion.colour.range.empty())
      scale += ":out_range=" + conversion.colour.range;
    filters.push_back(scale);
    // 4:4:4 pads to any size, odd ones too.
    filters.push_back(conversion.colour.IsFullRange() ? "format=yuvj444p"
                                                      : "format=yuv444p");
    filters.push_back("pad=" + w + ":" + h + ":(ow-iw)/2:(oh-ih)/2:color=black");
    filters.push_back("setsar=" + across + "/" + down);
  }
  if (!conversion.rate.empty()) {
    std::string rate = conversion.rate;
    rate[rate.find(':')] = '/';
    filters.push_back("fps=" + rate);
  }
  std::string chain;
  for (const std::string& filter : filters)
    chain += (chain.empty() ? "" : ",") + filter;
  return chain;
}

}  // namespace erasefx::cli
