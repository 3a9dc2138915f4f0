#include "cli/commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <functional>
#include <numeric>
#include <system_error>
#include <thread>

#include "cli/demo.h"
#include "cli/edit_list.h"
#include "cli/frame_sink.h"
#include "cli/frame_source.h"
#include "cli/media_names.h"
#include "cli/output_check.h"
#include "cli/output_file.h"
#include "cli/pipeline.h"
#include "cli/progress.h"
#include "cli/sequence.h"
#include "hosting/catalogue.h"
#include "hosting/counts.h"
#include "hosting/drawing.h"
#include "hosting/errors.h"
#include "hosting/plugin_host.h"
#include "hosting/timing.h"
#include "hosting/vocabulary.h"

namespace erasefx::cli {
using namespace erasefx::hosting;  // the host library the command is built on
namespace {

std::string SizeText(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

int WorkerCount(const CommonOptions& common) {
  if (common.threads > 0) return common.threads;
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? static_cast<int>(cores) : 1;
}

PluginLibrary LoadPlugin(const CommonOptions& common) {
  return PluginLibrary(common.plugin.empty() ? DefaultPluginPath() : common.plugin);
}

// How the frames are drawn. A transition that draws random numbers draws
// them from a generator held per thread, which starts from the same state on
// every new thread: each of its frames is drawn on a thread new for that
// frame, so a frame's picture never depends on what the thread drew before
// and the frames can still be drawn side by side, in any order. A packed
// renderer that also spreads its pixels over OpenCV's workers is kept on
// that thread by giving OpenCV none.
struct DrawingPlan {
  int workers = 1;
  bool threadPerFrame = false;
};

DrawingPlan PlanDrawing(const CommonOptions& common,
                        const std::vector<const Transition*>& transitions,
                        RenderFormat format) {
  bool drawsRandom = false, keptOnItsThread = false;
  for (const Transition* transition : transitions) {
    const DrawingRule rule = ReproducibleDrawing(*transition, format);
    drawsRandom = drawsRandom || rule.threadPerFrame;
    keptOnItsThread = keptOnItsThread || rule.serialWorkers;
  }
  // Frames are drawn side by side, so OpenCV's workers are set once for the
  // run rather than frame by frame; more of them than cores would only
  // crowd each other (and the parallel library says so on standard error).
  const int cores =
      static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  if (keptOnItsThread) cv::setNumThreads(1);
  else if (common.threads > 0) cv::setNumThreads(std::min(common.threads, cores));
  return DrawingPlan{WorkerCount(common), drawsRandom};
}

// Runs `draw` on the calling thread, or on a thread of its own when the plan
// asks for one; an exception reaches the caller either way.
void DrawFrame(const DrawingPlan& plan, const std::function<void()>& draw) {
  DrawingRule rule;
  rule.threadPerFrame = plan.threadPerFrame;  // workers were set by PlanDrawing
  try {
    DrawByRule(rule, draw);
  } catch (const std::system_error& error) {
    throw Failure(
        "cannot start a thread to draw a frame: " + error.code().message() +
        " (the system's limit on threads is reached)");
  }
}

// The clip header for what we write: the rate and aspect of the first input
// that is a clip, and the range of the codes drawn.
Y4mStream OutputStream(const FrameSource& a, const FrameSource& b) {
  Y4mStream stream = a.IsClip() || !b.IsClip() ? a.stream() : b.stream();
  if (a.facts().colour.Or(b.facts().colour).IsFullRange()) stream.range = "FULL";
  return stream;
}

// Rates as y4m writes them, "30:1" and "60:2" alike: compared in lowest
// terms, so no product can overflow.
bool SameRate(const std::string& a, const std::string& b) {
  const auto lowest = [](const std::string& rate) {
    const size_t colon = rate.find(':');
    long long num = std::atoll(rate.substr(0, colon).c_str());
    long long den =
        colon == std::string::npos ? 1 : std::atoll(rate.substr(colon + 1).c_str());
    if (num <= 0 || den <= 0) return std::pair{num, den};
    const long long divisor = std::gcd(num, den);
    return std::pair{num / divisor, den / divisor};
  };
  return lowest(a) == lowest(b);
}

std::string RateText(const std::string& rate) {
  char text[64];
  std::snprintf(text, sizeof(text), "%.6g fps (%s)", FramesPerSecond(rate),
                rate.c_str());
  return text;
}

// y4m's "0:0" says nothing of the pixels' shape.
bool KnownAspect(const std::string& aspect) {
  return !aspect.empty() && aspect != "0:0";
}

// The output takes the first clip's pixel shape: a second clip of another
// is shown stretched unless --fit places it, and said.
void NoteAspectChange(const FrameSource& first, const FrameSource& second) {
  const std::string& a = first.stream().aspect;
  const std::string& b = second.stream().aspect;
  if (!first.IsClip() || !second.IsClip() || !KnownAspect(a) || !KnownAspect(b) ||
      SameRate(a, b))
    return;
  // A pixel aspect "w:h" as a number, as y4m writes a rate.
  const bool wider = FramesPerSecond(b) > FramesPerSecond(a);
  Note(second.name() + " has pixels of aspect " + b + ", " + first.name() + " of " +
       a + "; the output takes " + first.name() + "'s, so " + second.name() +
       " shows " + (wider ? "narrower" : "wider") +
       " than it was made; --fit places it by its shape on screen");
}

// Brings the second input to the first's size, frame rate and colour when
// --fit or --fps asks for it, and says so; refuses a mismatch otherwise,
// naming both values and the option that converts.
void MatchInputs(const FrameSource& first, std::unique_ptr<FrameSource>& second,
                 const std::string& secondPath, const MediaOptions& media) {
  const Y4mStream& a = first.stream();
  const Y4mStream& b = second->stream();
  const bool bothClips = first.IsClip() && second->IsClip();
  Conversion conversion;
  conversion.aspect = KnownAspect(a.aspect) ? a.aspect : "1:1";
  std::vector<std::string> done;
  // --fit places a clip by its shape on screen: pixels of another shape
  // are a difference to convert even at the same size.
  const bool otherPixels = bothClips && KnownAspect(a.aspect) &&
                           KnownAspect(b.aspect) && !SameRate(a.aspect, b.aspect);
  if (media.fit && otherPixels && a.width == b.width && a.height == b.height)
    done.push_back("scaled by its shape on screen (pixel aspect " + b.aspect +
                   ") to pixels of " + a.aspect + " and padded to " +
                   SizeText(a.width, a.height));
  if (a.width != b.width || a.height != b.height) {
    if (!media.fit)
      throw Failure("the inputs differ in size: " + first.name() + " is " +
                    SizeText(a.width, a.height) + ", " + second->name() + " is " +
                    SizeText(b.width, b.height) +
                    "; --fit scales and pads the second to the first's size");
    if (!second->IsClip()) {
      Note(second->name() + " is scaled and padded to " +
           SizeText(a.width, a.height));
      second = FrameSource::OpenFitted(secondPath, a.width, a.height);
      return;
    }
    done.push_back("scaled and padded to " + SizeText(a.width, a.height) +
                   (otherPixels ? " by its shape on screen (pixel aspect " +
                                      b.aspect + ", the output's " + a.aspect + ")"
                                : ""));
  }
  if (!media.fit) NoteAspectChange(first, *second);
  if (bothClips && !SameRate(a.rate, b.rate)) {
    if (!media.fps)
      throw Failure("the inputs differ in frame rate: " + first.name() + " is " +
                    RateText(a.rate) + ", " + second->name() + " is " +
                    RateText(b.rate) +
                    "; --fps resamples the second to the first's rate");
    conversion.rate = a.rate;
    done.push_back("resampled to " + RateText(a.rate));
  }
  const ColourTags& colourA = first.facts().colour;
  const ColourTags& colourB = second->facts().colour;
  if (bothClips && colourA.ConflictsWith(colourB)) {
    if (!media.fit)
      throw Failure(
          "the inputs differ in colour (primaries/transfer/matrix/range): " +
          first.name() + " is " + colourA.Text() + ", " + second->name() + " is " +
          colourB.Text() + "; --fit converts the second to the first's");
    conversion.colour = colourA;
    // The range is always converted to A's, limited when A does not say.
    conversion.colour.range = colourA.IsFullRange() ? "pc" : "tv";
    done.push_back("converted from " + colourB.Text() + " to " +
                   conversion.colour.Text());
  }
  if (done.empty()) return;
  // The scaler does the size, the pixel shape and the colour together.
  if (a.width != b.width || a.height != b.height || conversion.colour.Known() ||
      (media.fit && otherPixels)) {
    conversion.width = a.width;
    conversion.height = a.height;
  }
  std::string said;
  for (const std::string& step : done) said += (said.empty() ? "" : ", ") + step;
  Note(second->name() + " is " + said);
  second.reset();
  second = FrameSource::OpenConverted(secondPath, conversion);
}

// Both inputs are read with the matrix and range of the clips' tags: BT.709
// for HD material, BT.601 for pictures and everything else; full range for
// full-range clips, limited otherwise.
void ChooseColour(const std::vector<FrameSource*>& inputs) {
  ColourTags tags;
  for (const FrameSource* input : inputs) tags = tags.Or(input->facts().colour);
  const ColourMatrix matrix =
      tags.IsBt709() ? ColourMatrix::kBt709 : ColourMatrix::kBt601;
  const ColourRange range =
      tags.IsFullRange() ? ColourRange::kFull : ColourRange::kLimited;
  for (FrameSource* input : inputs) input->UseColour(matrix, range);
}

// ffmpeg output options that would cut or replace the streams the command
// writes itself: refused, naming what does the job instead.
const char* const kOwnedArguments[] = {"-t",
                                       "-ss",
                                       "-to",
                                       "-sseof",
                                       "-frames",
                                       "-vframes",
                                       "-r",
                                       "-fpsmax",
                                       "-vsync",
                                       "-fps_mode",
                                       "-vf",
                                       "-af",
                                       "-filter",
                                       "-lavfi",
                                       "-filter_complex",
                                       "-map",
                                       "-f",
                                       "-vn",
                                       "-fs",
                                       "-shortest",
                                       "-itsoffset",
                                       "-aframes",
                                       "-s",
                                       "-pix_fmt",
                                       "-aspect",
                                       "-c:v",
                                       "-vcodec",
                                       "-codec:v",
                                       "-c",
                                       "-codec",
                                       "-map_metadata",
                                       "-map_chapters",
                                       "-timecode",
                                       "-top"};

// The encoder options passed on, each taking one value: rates and quality,
// the encoder's own settings, the sound's codec and format, the container's
// flags and tags. `any` options take a stream (-b:v, -b:a); the others are
// given as listed.
struct PassedOption {
  const char* name;
  bool any;
};
const PassedOption kPassedOptions[] = {{"-b", true},
                                       {"-maxrate", true},
                                       {"-minrate", true},
                                       {"-bufsize", true},
                                       {"-q", true},
                                       {"-qscale", true},
                                       {"-profile", true},
                                       {"-tag", true},
                                       {"-g", false},
                                       {"-keyint_min", false},
                                       {"-bf", false},
                                       {"-refs", false},
                                       {"-level", false},
                                       {"-tune", false},
                                       {"-x264-params", false},
                                       {"-x265-params", false},
                                       {"-x264opts", false},
                                       {"-qmin", false},
                                       {"-qmax", false},
                                       {"-qp", false},
                                       {"-cq", false},
                                       {"-deadline", false},
                                       {"-cpu-used", false},
                                       {"-row-mt", false},
                                       {"-lossless", false},
                                       {"-slices", false},
                                       {"-sc_threshold", false},
                                       {"-threads", false},
                                       {"-c:a", false},
                                       {"-codec:a", false},
                                       {"-acodec", false},
                                       {"-ar", false},
                                       {"-ac", false},
                                       {"-aq", false},
                                       {"-movflags", false},
                                       {"-metadata", false},
                                       {"-brand", false},
                                       {"-write_tmcd", false},
                                       {"-cues_to_front", false}};

bool IsPassed(const std::string& argument) {
  const size_t colon = argument.find(':');
  const std::string name = argument.substr(0, colon);
  const std::string stream =
      colon == std::string::npos ? "" : argument.substr(colon + 1);
  for (const PassedOption& option : kPassedOptions) {
    if (argument == option.name) return true;
    if (option.any && name == option.name && (stream == "v" || stream == "a"))
      return true;
  }
  return false;
}

std::string PassedList() {
  std::string list;
  for (const PassedOption& option : kPassedOptions)
    list += (list.empty() ? "" : " ") + std::string(option.name) +
            (option.any ? "[:v|:a]" : "");
  return list;
}

// Only encoder options pass, each with its value; an option that would add
// an output, or change the rate, time or streams erasefx writes, is refused.
std::vector<std::string> PassedArguments(const std::vector<std::string>& arguments,
                                         bool& noSound) {
  std::vector<std::string> passed;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "-an") {
      noSound = true;  // honoured: no sound is written
      continue;
    }
    const std::string name = argument.substr(0, argument.find(':'));
    for (const char* owned : kOwnedArguments)
      if (!IsPassed(argument) && (name == owned || argument == owned))
        throw UsageError(
            "--ffmpeg-output-args " + argument +
            " would change the streams erasefx writes itself (their "
            "length, rate, size, codec, filters or mapping); cut the "
            "clips with --offset or an edit list's in and out points, "
            "convert with --fit or --fps, choose the encoder with --codec");
    if (argument.empty() || argument[0] != '-')
      throw UsageError("--ffmpeg-output-args " + argument +
                       " is not an option: erasefx writes one output, -o, and "
                       "passes only encoder options on");
    if (!IsPassed(argument))
      throw UsageError("--ffmpeg-output-args " + argument +
                       " is not an encoder option erasefx passes on (these are: " +
                       PassedList() + ")");
    if (i + 1 == arguments.size())
      throw UsageError("--ffmpeg-output-args " + argument + " needs a value");
    passed.insert(passed.end(), {argument, arguments[++i]});
  }
  return passed;
}

// The encoders whose --crf runs from 0 to 51; an encoded output with no
// --codec gets libx264 from ffmpeg in these containers.
int CrfLimit(const std::string& codec, const std::string& out) {
  const std::string extension = LowerExtension(out);
  const bool x264Default = extension == ".mp4" || extension == ".mkv" ||
                           extension == ".mov" || extension == ".m4v";
  if (codec == "libx264" || codec == "libx265" || (codec.empty() && x264Default))
    return 51;
  return -1;  // the encoder says
}

void CheckCrf(const std::string& crf, const std::string& codec,
              const std::string& out) {
  if (crf.empty()) return;
  char* end = nullptr;
  const double value = std::strtod(crf.c_str(), &end);
  if (*end != '\0' || !std::isfinite(value) || value < 0)
    throw UsageError(
        "--crf needs a quality number of 0 or more (libx264: 0 best to "
        "51 worst, 23 by default), not \"" +
        crf + "\"");
  const int limit = CrfLimit(codec, out);
  if (limit > 0 && value > limit)
    throw UsageError("--crf " + crf + " is beyond " +
                     (codec.empty() ? std::string("libx264") : codec) + "'s 0 to " +
                     std::to_string(limit));
}

EncodeSettings EncoderFor(const std::string& out, const MediaOptions& media,
                          const ColourTags& colour) {
  EncodeSettings settings;
  settings.codec = media.codec;
  settings.crf = media.crf;
  settings.preset = media.preset;
  settings.extraArguments =
      PassedArguments(SplitArguments(media.ffmpegOutputArgs), settings.noSound);
  settings.colour = colour;
  // The range is always said: the codes are in one or the other.
  settings.colour.range = colour.IsFullRange() ? "pc" : "tv";
  const bool asked =
      !(media.codec + media.crf + media.preset + media.ffmpegOutputArgs).empty();
  if (asked && !FrameSink::IsEncoded(out))
    throw UsageError(
        "--codec, --crf, --preset and --ffmpeg-output-args set ffmpeg's encoder; " +
        out + " is not encoded by ffmpeg (use .mp4, .mkv, .mov...)");
  CheckCrf(media.crf, media.codec, out);
  return settings;
}

std::string JsonString(const std::string& text) {
  std::string quoted = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof(escape), "\\u%04x", c);
      quoted += escape;
    } else {
      quoted += static_cast<char>(c);
    }
  }
  return quoted + "\"";
}

const char* JsonBool(bool value) { return value ? "true" : "false"; }

// A transition's traits and sentence, as JSON members.
std::string JsonTraits(const TransitionNotes& notes) {
  return std::string("\"rowOrderFree\": ") + JsonBool(notes.rowOrderFree) +
         ", \"parallelPacked\": " + JsonBool(notes.parallelPacked) +
         ", \"drawsRandom\": " + JsonBool(notes.drawsRandom) +
         ", \"description\": " + JsonString(notes.description);
}

}  // namespace

void RunList(const CommonOptions& common, const ListOptions& options) {
  const PluginLibrary plugin = LoadPlugin(common);
  const auto yesNo = [](bool available) { return available ? "yes" : "no"; };
  if (options.json) {
    std::printf("{\n  \"plugin\": %s,\n  \"category\": %s,\n  \"transitions\": [",
                JsonString(plugin.path()).c_str(),
                JsonString(plugin.category()).c_str());
    const char* separator = "\n";
    for (const Transition& t : plugin.transitions()) {
      std::printf(
          "%s    {\"index\": %d, \"name\": %s, \"identifier\": %s, \"planar\": %s, "
          "\"packed\": %s",
          separator, t.index, JsonString(t.name).c_str(),
          JsonString(t.identifier).c_str(), JsonBool(t.planar != nullptr),
          JsonBool(t.packed != nullptr));
      // A record of another library has no notes here.
      if (const TransitionNotes* notes = FindNotes(t.identifier)) {
        std::printf(", %s", JsonTraits(*notes).c_str());
        if (options.details)
          std::printf(", \"renderers\": %s", JsonString(notes->renderers).c_str());
      }
      std::printf("}");
      separator = ",\n";
    }
    std::printf("\n  ]\n}\n");
    return;
  }
  std::printf("%s: category \"%s\", %zu transitions\n", plugin.path().c_str(),
              plugin.category().c_str(), plugin.transitions().size());
  std::printf("%-5s  %-16s  %-36s  %-6s  %-6s\n", "index", "name", "identifier",
              "planar", "packed");
  for (const Transition& t : plugin.transitions()) {
    std::printf("%5d  %-16s  %-36s  %-6s  %-6s\n", t.index, t.name.c_str(),
                t.identifier.c_str(), yesNo(t.planar != nullptr),
                yesNo(t.packed != nullptr));
    if (!options.details) continue;
    // A record of another library has no notes here.
    if (const TransitionNotes* notes = FindNotes(t.identifier)) {
      std::printf("       %s\n       Renderers: %s\n", notes->description,
                  notes->renderers);
    } else {
      std::printf("       (no description: not a transition of this library)\n");
    }
  }
}

namespace {

// The frame `index` of a clip, and how many frames it has when `counted`
// (the clip is then read to its end); false when it has no such frame.
bool FrameOfClip(FrameSource& clip, int64_t index, bool counted, Picture& frame,
                 int64_t& frames) {
  Picture picture;
  for (frames = 0; frames <= index || counted; ++frames) {
    if (!clip.Next(picture)) break;
    if (frames == index) frame = std::move(picture);
  }
  return frames > index;
}

// What a splice of the two clips shows at `time`: A's frame there, B's
// matching frame, and the transition between them at that step.
void RenderAtTime(const CommonOptions& common, const RenderOptions& options) {
  if (options.overlap.empty())
    throw UsageError(
        "--time needs --overlap: the planned splice's transition length");
  CheckOutput(OutputRequest::AtTime(), options.out, {options.from, options.to});
  const Ease ease = ParseEase(options.ease);
  const PluginLibrary plugin = LoadPlugin(common);
  const Transition& transition = plugin.Find(options.transition);
  RequireRenderer(transition, options.format);
  auto from = FrameSource::Open(options.from);
  auto to = FrameSource::Open(options.to);
  if (!from->IsClip() || !to->IsClip())
    throw UsageError(
        "--time places a frame in a splice of two clips; give clips, "
        "or --at for pictures");
  MatchInputs(*from, to, options.to, options.media);
  ChooseColour({from.get(), to.get()});
  const double framesPerSecond = FramesPerSecond(from->stream().rate);
  const int64_t overlap =
      ParseFrames(options.overlap, framesPerSecond, true, "--overlap");
  if (overlap < 2) throw UsageError("--overlap must be at least 2 frames");
  const int64_t frame = ParseFrames(options.time, framesPerSecond, false, "--time");
  std::optional<int64_t> start;
  if (!options.offset.empty()) start = OffsetFrame(options.offset, framesPerSecond);

  // Without an offset the transition's place is A's length less the overlap.
  Picture fromFrame, toFrame, shown;
  int64_t framesA = 0;
  const bool inA = FrameOfClip(*from, frame, !start, fromFrame, framesA);
  if (!start) start = framesA - overlap;
  if (*start < 0)
    throw Failure(from->name() + " has " + std::to_string(framesA) +
                  " frames, fewer than the overlap of " + std::to_string(overlap));
  const int64_t step = frame - *start;
  if (step < 0) {
    if (!inA) throw Failure(from->name() + " has no frame " + std::to_string(frame));
    Note("--time " + options.time + " is frame " + std::to_string(frame) +
         ", before the transition (from frame " + std::to_string(*start) +
         "): " + from->name() + "'s own frame is drawn");
    shown = std::move(fromFrame);
  } else {
    int64_t framesB = 0;
    if (!FrameOfClip(*to, step, false, toFrame, framesB))
      throw Failure("--time " + options.time + " is frame " + std::to_string(step) +
                    " of " + to->name() + ", which has " + std::to_string(framesB));
    if (step >= overlap) {
      Note("--time " + options.time + " is after the transition (frames " +
           std::to_string(*start) + " to " + std::to_string(*start + overlap - 1) +
           "): " + to->name() + "'s own frame " + std::to_string(step) +
           " is drawn");
      shown = std::move(toFrame);
    } else {
      if (!inA)
        throw Failure(from->name() + " has no frame " + std::to_string(frame));
      const DrawingPlan plan = PlanDrawing(common, {&transition}, options.format);
      const double duration = static_cast<double>(overlap - 1);
      DrawFrame(plan, [&] {
        shown = RenderFrame(transition, options.format, fromFrame, toFrame,
                            FramePosition(ease, step, duration), duration);
      });
    }
  }
  const EncodeSettings settings =
      EncoderFor(options.out, options.media,
                 from->facts().colour.Or(to->facts().colour));
  auto sink = FrameSink::Open(options.out, OutputStream(*from, *to), settings);
  sink->Write(shown);
  sink->Commit();
}

}  // namespace

void RunRender(const CommonOptions& common, const RenderOptions& options) {
  if (!options.time.empty()) {
    if (options.frames != 0)
      throw UsageError("render needs exactly one of --at, --frames and --time");
    RenderAtTime(common, options);
    return;
  }
  if (!options.overlap.empty() || !options.offset.empty())
    throw UsageError(
        "--overlap and --offset place --time in a planned splice; "
        "give --time too");
  if (options.at.has_value() == (options.frames != 0))
    throw UsageError(
        "render needs exactly one of --at FRACTION, --frames N and --time T");
  if (options.at && !(*options.at >= 0 && *options.at <= 1))
    throw UsageError(FractionRefusal("--at", *options.at));
  CheckOutput(options.at ? OutputRequest::AtFraction()
                         : OutputRequest::Frames(options.frames),
              options.out, {options.from, options.to});
  const Ease ease = ParseEase(options.ease);

  const PluginLibrary plugin = LoadPlugin(common);
  const Transition& transition = plugin.Find(options.transition);
  RequireRenderer(transition, options.format);

  auto from = FrameSource::Open(options.from);
  auto to = FrameSource::Open(options.to);
  MatchInputs(*from, to, options.to, options.media);
  ChooseColour({from.get(), to.get()});
  const EncodeSettings settings =
      EncoderFor(options.out, options.media,
                 from->facts().colour.Or(to->facts().colour));
  const DrawingPlan plan = PlanDrawing(common, {&transition}, options.format);
  auto sink = FrameSink::Open(options.out, OutputStream(*from, *to), settings);

  const int frames = options.at ? 1 : options.frames;
  const double duration = options.at ? 1.0 : frames - 1;
  int read = 0;
  const auto readInputs = [&](FrameJob& job) {
    if (read == frames) return false;
    for (auto [source, picture] :
         {std::pair{from.get(), &job.from}, std::pair{to.get(), &job.to}})
      if (!source->Next(*picture))
        throw Failure(source->name() + " has only " + std::to_string(read) +
                      " frames; " + std::to_string(frames) + " are needed");
    job.draw = true;
    job.position = options.at ? EaseFraction(ease, *options.at)
                              : FramePosition(ease, read, duration);
    ++read;
    return true;
  };

  ProgressBar progress(frames, common.quiet || options.at.has_value());
  OrderedPipeline<FrameJob>::Run(
      plan.workers, readInputs,
      [&](FrameJob& job) {
        DrawFrame(plan, [&] {
          job.result = RenderFrame(transition, options.format, job.from, job.to,
                                   job.position, duration);
        });
        job.from = job.to = Picture{};
      },
      [&](FrameJob& job) {
        sink->Write(job.result);
        progress.Advance();
      });
  sink->Commit();
  progress.Finish();
}

namespace {

// The sound of the splice: each clip's shown stretch, cross-faded at each
// junction, in the first sound's sample rate and the widest channel layout;
// a change of a clip's sound format is said.
SoundPlan PlanSound(const std::vector<SpliceClip>& clips,
                    const std::vector<Junction>& junctions, double framesPerSecond,
                    const std::string& out) {
  SoundPlan plan;
  const ClipFacts* first = nullptr;
  const ClipFacts* widest = nullptr;
  for (const SpliceClip& clip : clips) {
    const ClipFacts& facts = clip.facts;
    if (!facts.audio) continue;
    if (first == nullptr) first = &facts;
    if (widest == nullptr || facts.channels > widest->channels) widest = &facts;
  }
  if (first->sampleRate > 0) plan.sampleRate = first->sampleRate;
  if (!widest->channelLayout.empty()) plan.channelLayout = widest->channelLayout;
  for (size_t i = 0; i < clips.size(); ++i) {
    const ClipFacts& facts = clips[i].facts;
    SoundPart part;
    part.file = facts.audio ? clips[i].path : "";
    part.soundLead = facts.soundLead;
    part.fromSeconds = static_cast<double>(clips[i].in) / framesPerSecond;
    part.seconds = static_cast<double>(clips[i].shown) / framesPerSecond;
    plan.parts.push_back(part);
    if (facts.audio && (facts.sampleRate != plan.sampleRate ||
                        facts.channelLayout != plan.channelLayout))
      Note(clips[i].name + "'s sound (" + std::to_string(facts.sampleRate) + " Hz " +
           (facts.channelLayout.empty() ? "unknown layout" : facts.channelLayout) +
           ") is converted to " + std::to_string(plan.sampleRate) + " Hz " +
           plan.channelLayout + " for " + out);
  }
  for (const Junction& junction : junctions)
    plan.crossFades.push_back(static_cast<double>(junction.overlap) /
                              framesPerSecond);
  return plan;
}

}  // namespace

namespace {

// Opens each clip, brings every one to the first that is not a still (its
// size, rate and colour) or refuses it, and chooses one colour conversion
// for all. Returns the index of that first clip.
size_t OpenClips(std::vector<SpliceClip>& clips, const EditList& list,
                 const MediaOptions& media) {
  // Decoders start when their clip is next: every clip but the first stops
  // its decoder once its header is known, so at most two run at once, at
  // a junction or while the clips are opened, whatever their number.
  for (size_t i = 0; i < clips.size(); ++i) {
    clips[i].path = list.clips[i];
    clips[i].source = FrameSource::Open(list.clips[i]);
    if (i > 0) clips[i].source->Park();
  }
  size_t lead = 0;
  while (lead < clips.size() && !clips[lead].source->IsClip()) ++lead;
  if (lead == clips.size())
    throw UsageError("splice needs at least one clip that is not a still picture");
  std::vector<FrameSource*> inputs;
  for (size_t i = 0; i < clips.size(); ++i) {
    if (i != lead) {
      MatchInputs(*clips[lead].source, clips[i].source, clips[i].path, media);
      if (i > 0) clips[i].source->Park();  // when converted, it was opened anew
    }
    inputs.push_back(clips[i].source.get());
  }
  ChooseColour(inputs);
  return lead;
}

std::vector<Junction> JunctionsOf(const EditList& list,
                                  const std::vector<const Transition*>& transitions,
                                  double framesPerSecond) {
  std::vector<Junction> junctions(transitions.size());
  for (size_t j = 0; j < junctions.size(); ++j) {
    Junction& junction = junctions[j];
    junction.transition = transitions[j];
    junction.ease = ParseEase(list.eases[j]);
    junction.overlap =
        ParseFrames(list.overlaps[j], framesPerSecond, true, list.overlapNames[j]);
    if (junction.overlap < 2)
      throw UsageError(list.overlapNames[j] + " must be at least 2 frames, not " +
                       list.overlaps[j]);
    junction.offsetText = list.offsetNames[j] + " " + list.offsets[j];
    if (!list.offsets[j].empty())
      junction.start =
          ParseFrames(list.offsets[j], framesPerSecond, false, list.offsetNames[j]);
  }
  return junctions;
}

// The frames a clip is known to hold before it is read: counted from a y4m
// file's size or stored in the container exactly, or estimated from its
// duration, which may fall one frame short. -1 when not known.
int64_t KnownFrames(const SpliceClip& clip, bool& estimated) {
  const ClipFacts& facts = clip.source->facts();
  estimated = !facts.framesCounted && !facts.framesExact;
  // A y4m file whose size is no whole number of frames (one cut inside a
  // frame) is known only once read: its reading says what went wrong.
  const bool y4m = clip.path == "-" || LowerExtension(clip.path) == ".y4m";
  if (!clip.source->IsClip() || (y4m && !facts.framesCounted)) return -1;
  return facts.frames;
}

// A clip's in and out points, checked against the clip itself: out after
// in, both within its length where that is known.
void CheckCut(const SpliceClip& clip, const EditList& list, size_t i) {
  const auto frameText = [](int64_t frame) {
    return " (frame " + std::to_string(frame) + ")";
  };
  if (clip.out && *clip.out <= clip.in)
    throw UsageError(list.outNames[i] + " " + list.outs[i] + frameText(*clip.out) +
                     " is not after " +
                     (list.ins[i].empty() ? std::string("the clip's start")
                                          : list.inNames[i] + " " + list.ins[i] +
                                                frameText(clip.in)) +
                     " of " + clip.source->name());
  bool estimated = false;
  const int64_t frames = KnownFrames(clip, estimated);
  if (frames < 0) return;
  const int64_t last = frames + (estimated ? 1 : 0);
  const std::string length = " of " + clip.source->name() + ", which has " +
                             std::to_string(frames) + (estimated ? " (about)" : "") +
                             " frames";
  if (!list.ins[i].empty() && clip.in >= last)
    throw UsageError(list.inNames[i] + " " + list.ins[i] + frameText(clip.in) +
                     " is past the end" + length);
  if (clip.out && *clip.out > last)
    throw UsageError(list.outNames[i] + " " + list.outs[i] + frameText(*clip.out) +
                     " is past the end" + length);
}

// Every clip whose length is known holds its transitions' frames: a
// transition longer than its clips is refused before any frame is read
// and before memory is taken for it, however long it is.
void CheckLengths(const std::vector<SpliceClip>& clips,
                  const std::vector<Junction>& junctions) {
  for (size_t i = 0; i < clips.size(); ++i) {
    const SpliceClip& clip = clips[i];
    bool estimated = false;
    int64_t end = KnownFrames(clip, estimated);
    if (end >= 0 && estimated) ++end;
    if (clip.out) end = end < 0 ? *clip.out : std::min(end, *clip.out);
    if (end < 0) continue;
    const int64_t available = std::max<int64_t>(end - clip.in, 0);
    const int64_t behind = i > 0 ? junctions[i - 1].overlap : 0;
    const bool last = i == junctions.size();
    const int64_t ahead = last ? 0 : junctions[i].overlap;
    if (!last && junctions[i].start) continue;  // said with the offset's words
    const int64_t needed = behind + ahead;
    if (available >= needed) continue;
    const int64_t overlap = available < behind || last ? behind : ahead;
    throw Failure(clip.name + " has " + std::to_string(available) +
                  " frames, fewer than the overlap of " + std::to_string(overlap) +
                  (needed > overlap
                       ? " (its two transitions need " + std::to_string(needed) + ")"
                       : ""));
  }
}

// Each clip's in and out points; a still lasts --still-duration, by default
// its transitions and a second.
void PlaceClips(std::vector<SpliceClip>& clips, const EditList& list,
                const std::vector<Junction>& junctions, double framesPerSecond,
                const std::string& stillDuration) {
  for (size_t i = 0; i < clips.size(); ++i) {
    SpliceClip& clip = clips[i];
    if (!list.ins[i].empty())
      clip.in = ParseFrames(list.ins[i], framesPerSecond, false, list.inNames[i]);
    if (!list.outs[i].empty())
      clip.out = ParseFrames(list.outs[i], framesPerSecond, false, list.outNames[i]);
    CheckCut(clip, list, i);
    const int64_t transitionFrames =
        (i > 0 ? junctions[i - 1].overlap : 0) +
        (i < junctions.size() ? junctions[i].overlap : 0);
    if (!clip.source->IsClip() && !clip.out)
      clip.out = stillDuration.empty() ? transitionFrames + ToCount(framesPerSecond)
                                       : ParseFrames(stillDuration, framesPerSecond,
                                                     false, "--still-duration");
    clip.name = clip.source->name();
    clip.facts = clip.source->facts();
  }
}

// A y4m file's size gives its length, and so where its transition starts:
// its frames are then read as they are drawn, none held ahead. An offset
// beyond that length is refused before anything is written.
void PlaceTransitionsOfCountedClips(const std::vector<SpliceClip>& clips,
                                    std::vector<Junction>& junctions) {
  for (size_t j = 0; j < junctions.size(); ++j) {
    const SpliceClip& clip = clips[j];
    Junction& junction = junctions[j];
    if (!clip.facts.framesCounted) continue;
    const int64_t end =
        clip.out ? std::min(*clip.out, clip.facts.frames) : clip.facts.frames;
    const int64_t behind = j > 0 ? junctions[j - 1].overlap : 0;
    if (!junction.start && end - clip.in - junction.overlap >= behind)
      junction.start = end - clip.in - junction.overlap;
    if (junction.start && clip.in + *junction.start + junction.overlap > end)
      throw UsageError(
          junction.offsetText + " starts the transition at frame " +
          std::to_string(*junction.start) + " of " + clip.name + ", which needs " +
          std::to_string(*junction.start + junction.overlap) +
          " frames for an overlap of " + std::to_string(junction.overlap) +
          "; it has " + std::to_string(end - clip.in));
  }
}

// The splice's frame count when every clip's is known, else 0.
int64_t SpliceTotal(const std::vector<SpliceClip>& clips,
                    const std::vector<Junction>& junctions) {
  int64_t total = 0;
  for (const SpliceClip& clip : clips) {
    const int64_t frames =
        clip.out ? *clip.out - clip.in : clip.facts.frames - clip.in;
    if (frames < 0 || (!clip.out && clip.facts.frames < 0)) return 0;
    total += frames;
  }
  for (const Junction& junction : junctions) total -= junction.overlap;
  return std::max<int64_t>(total, 0);
}

}  // namespace

void RunSplice(const CommonOptions& common, const SpliceOptions& options) {
  const EditList list = EditListOf(options);
  // Standard input twice is the clips' fault before it is the output's.
  RefuseStdinTwice(list.clips);
  CheckOutput(OutputRequest::Splice(), options.out, list.clips);
  for (size_t j = 0; j < list.eases.size(); ++j)
    NamedValue(list.easeNames[j], [&] { return ParseEase(list.eases[j]); });

  const PluginLibrary plugin = LoadPlugin(common);
  std::vector<const Transition*> transitions;
  for (size_t j = 0; j < list.transitions.size(); ++j) {
    transitions.push_back(NamedValue(list.transitionNames[j], [&] {
      return &plugin.Find(list.transitions[j]);
    }));
    RequireRenderer(*transitions.back(), options.format);
  }

  std::vector<SpliceClip> clips(list.clips.size());
  const size_t lead = OpenClips(clips, list, options.media);
  ColourTags colour;
  for (const SpliceClip& clip : clips)
    colour = colour.Or(clip.source->facts().colour);
  const EncodeSettings settings = EncoderFor(options.out, options.media, colour);
  Y4mStream stream = clips[lead].source->stream();
  if (colour.IsFullRange()) stream.range = "FULL";
  const double framesPerSecond = FramesPerSecond(stream.rate);
  std::vector<Junction> junctions = JunctionsOf(list, transitions, framesPerSecond);
  PlaceClips(clips, list, junctions, framesPerSecond, options.stillDuration);
  PlaceTransitionsOfCountedClips(clips, junctions);
  CheckLengths(clips, junctions);

  bool anySound = false;
  for (const SpliceClip& clip : clips) anySound = anySound || clip.facts.audio;
  const bool soundAsked = anySound && !options.noAudio && !settings.noSound;
  const bool withSound = soundAsked && FrameSink::IsEncoded(options.out);
  if (soundAsked && !withSound)
    Note("the inputs' sound is not written: " + options.out + " carries video only");

  SpliceSequence sequence(clips, junctions);
  sequence.ReadFirstHead();
  const DrawingPlan plan = PlanDrawing(common, transitions, options.format);
  auto sink = FrameSink::Open(options.out, stream, settings);
  ProgressBar progress(SpliceTotal(clips, junctions), common.quiet);
  OrderedPipeline<FrameJob>::Run(
      plan.workers, [&](FrameJob& job) { return sequence.Next(job); },
      [&](FrameJob& job) {
        if (!job.draw) return;
        DrawFrame(plan, [&] {
          job.result = RenderFrame(*job.transition, options.format, job.from, job.to,
                                   job.position, job.duration);
        });
        job.from = job.to = Picture{};
      },
      [&](FrameJob& job) {
        sink->Write(job.result);
        progress.Advance();
      });
  if (withSound)
    sink->AddSound(PlanSound(clips, junctions, framesPerSecond, options.out));
  sink->Commit();
  progress.Finish();
}

namespace {

// "1280x720" as a size of at least 1 x 1 and at most 16384 x 16384.
cv::Size PictureSize(const std::string& text) {
  int width = 0, height = 0;
  char end = 0;
  if (std::sscanf(text.c_str(), "%dx%d%c", &width, &height, &end) != 2 ||
      width < 1 || height < 1 || width > 16384 || height > 16384)
    throw UsageError("--size needs WIDTHxHEIGHT from 1x1 to 16384x16384, not " +
                     text);
  return {width, height};
}

void WriteDemoPictures(const DemoOptions& options) {
  const cv::Size size = PictureSize(options.size);
  const std::pair<const char*, cv::Mat> pictures[] = {
      {"from.png", DemoFromPicture(size.width, size.height)},
      {"to.png", DemoToPicture(size.width, size.height)}};
  for (const auto& [name, bgr] : pictures) {
    const std::string path = options.pictures + "/" + name;
    Picture picture;
    picture.bgr = bgr;
    auto sink = FrameSink::Open(path, Y4mStream{});
    sink->Write(picture);
    sink->Commit();
    std::printf("wrote %s (%dx%d)\n", path.c_str(), size.width, size.height);
  }
}

}  // namespace

void RunDemo(const CommonOptions& common, const DemoOptions& options) {
  if (!options.pictures.empty()) {
    WriteDemoPictures(options);
    return;
  }
  CheckOutputKind(OutputRequest::Demo(), options.out);
  const PluginLibrary plugin = LoadPlugin(common);
  // Wind and CrossZoom draw from this thread's generator only, in the same
  // order every run.
  cv::setNumThreads(1);
  const cv::Mat sheet = DrawContactSheet(plugin);
  Picture picture;
  picture.bgr = sheet;
  auto sink = FrameSink::Open(options.out, Y4mStream{});
  sink->Write(picture);
  sink->Commit();
  std::printf("wrote %s (%dx%d contact sheet of %zu transitions)\n",
              options.out.c_str(), sheet.cols, sheet.rows,
              plugin.transitions().size());
}

}  // namespace erasefx::cli
