#include "cli/commands.h"

#include <sys/stat.h>

#include <cstdio>
#include <deque>
#include <exception>
#include <functional>
#include <numeric>
#include <thread>

#include "cli/demo.h"
#include "cli/media.h"
#include "cli/pipeline.h"
#include "cli/progress.h"
#include "hosting/catalogue.h"
#include "hosting/errors.h"
#include "hosting/plugin_host.h"
#include "hosting/timing.h"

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

DrawingPlan PlanDrawing(const CommonOptions& common, const Transition& transition,
                        RenderFormat format) {
  const TransitionNotes* notes = FindNotes(transition.identifier);
  // A transition of another library may do either: assume it does.
  const bool drawsRandom = notes == nullptr || notes->drawsRandom;
  const bool parallelPacked = notes == nullptr || notes->parallelPacked;
  if (drawsRandom && parallelPacked && format == RenderFormat::kPacked)
    cv::setNumThreads(1);
  else if (common.threads > 0) cv::setNumThreads(common.threads);
  return DrawingPlan{WorkerCount(common), drawsRandom};
}

// Runs `draw` on the calling thread, or on a thread of its own when the plan
// asks for one; an exception reaches the caller either way.
void DrawFrame(const DrawingPlan& plan, const std::function<void()>& draw) {
  if (!plan.threadPerFrame) {
    draw();
    return;
  }
  std::exception_ptr error;
  std::thread drawer([&] {
    try {
      draw();
    } catch (...) {
      error = std::current_exception();
    }
  });
  drawer.join();
  if (error) std::rethrow_exception(error);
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

// Brings the second input to the first's size, frame rate and colour when
// --fit or --fps asks for it, and says so; refuses a mismatch otherwise,
// naming both values and the option that converts.
void MatchInputs(const FrameSource& first, std::unique_ptr<FrameSource>& second,
                 const std::string& secondPath, const MediaOptions& media) {
  const Y4mStream& a = first.stream();
  const Y4mStream& b = second->stream();
  const bool convertible = second->IsClip();
  const bool bothClips = first.IsClip() && second->IsClip();
  Conversion conversion;
  std::vector<std::string> done;
  if (a.width != b.width || a.height != b.height) {
    if (!convertible || !media.fit)
      throw Failure("the inputs differ in size: " + first.name() + " is " +
                    SizeText(a.width, a.height) + ", " + second->name() + " is " +
                    SizeText(b.width, b.height) +
                    (convertible
                         ? "; --fit scales and pads the second to the first's size"
                         : ""));
    done.push_back("scaled and padded to " + SizeText(a.width, a.height));
  }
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
  // The scaler does the size and the colour together.
  if (a.width != b.width || a.height != b.height || conversion.colour.Known()) {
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
void ChooseColour(FrameSource& first, FrameSource& second) {
  const ColourTags tags = first.facts().colour.Or(second.facts().colour);
  const ColourMatrix matrix =
      tags.IsBt709() ? ColourMatrix::kBt709 : ColourMatrix::kBt601;
  const ColourRange range =
      tags.IsFullRange() ? ColourRange::kFull : ColourRange::kLimited;
  first.UseColour(matrix, range);
  second.UseColour(matrix, range);
}

// An output that is one of the inputs, by any path or link, would be
// destroyed while it is read.
void RefuseOutputOverInput(const std::string& out,
                           const std::vector<std::string>& inputs) {
  struct stat output;
  if (out == "-" || stat(out.c_str(), &output) != 0) return;
  for (const std::string& input : inputs) {
    struct stat in;
    if (input != "-" && stat(input.c_str(), &in) == 0 &&
        in.st_dev == output.st_dev && in.st_ino == output.st_ino)
      throw UsageError("the output " + out + " is the input " + input +
                       "; choose another name for -o");
  }
}

EncodeSettings EncoderFor(const std::string& out, const MediaOptions& media,
                          const ColourTags& colour) {
  EncodeSettings settings;
  settings.codec = media.codec;
  settings.crf = media.crf;
  settings.preset = media.preset;
  settings.extraArguments = SplitArguments(media.ffmpegOutputArgs);
  settings.colour = colour;
  const bool asked =
      !(media.codec + media.crf + media.preset + media.ffmpegOutputArgs).empty();
  if (asked && !FrameSink::IsEncoded(out))
    throw UsageError(
        "--codec, --crf, --preset and --ffmpeg-output-args set ffmpeg's encoder; " +
        out + " is not encoded by ffmpeg (use .mp4, .mkv, .mov...)");
  return settings;
}

void RefuseStdinTwice(const std::string& a, const std::string& b) {
  if (a == "-" && b == "-") throw UsageError("only one input can be standard input");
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

// One frame of multi-frame work: either a frame passed through untouched or
// one to draw from two inputs.
struct FrameJob {
  bool draw = false;
  Picture from;
  Picture to;
  double position = 0;
  Picture result;
};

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

void RunRender(const CommonOptions& common, const RenderOptions& options) {
  if (options.at.has_value() == (options.frames != 0))
    throw UsageError("render needs exactly one of --at FRACTION and --frames N");
  if (options.at && !(*options.at >= 0 && *options.at <= 1))
    throw UsageError("--at needs a fraction from 0 to 1, not " +
                     std::to_string(*options.at));
  if (!options.at && FrameSink::IsSingleStill(options.out))
    throw UsageError(
        "--frames " + std::to_string(options.frames) +
        " needs a numbered-file pattern "
        "(frame-%04d.png) or a clip (.y4m) for -o, not the single picture " +
        options.out);
  RefuseStdinTwice(options.from, options.to);
  if (options.out.find('%') != std::string::npos && IsStillName(options.out))
    FrameSink::CheckPattern(options.out);
  RefuseOutputOverInput(options.out, {options.from, options.to});
  const Ease ease = ParseEase(options.ease);

  const PluginLibrary plugin = LoadPlugin(common);
  const Transition& transition = plugin.Find(options.transition);
  RequireRenderer(transition, options.format);

  auto from = FrameSource::Open(options.from);
  auto to = FrameSource::Open(options.to);
  MatchInputs(*from, to, options.to, options.media);
  ChooseColour(*from, *to);
  const EncodeSettings settings =
      EncoderFor(options.out, options.media,
                 from->facts().colour.Or(to->facts().colour));
  const DrawingPlan plan = PlanDrawing(common, transition, options.format);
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

void RunSplice(const CommonOptions& common, const SpliceOptions& options) {
  if (options.overlap < 2) throw UsageError("--overlap must be at least 2 frames");
  RefuseStdinTwice(options.first, options.second);
  if (FrameSink::IsSingleStill(options.out))
    throw UsageError(
        "splice writes many frames: -o needs a numbered-file pattern "
        "(frame-%04d.png) or a clip "
        "(.y4m), not the single picture " +
        options.out);
  if (options.out.find('%') != std::string::npos && IsStillName(options.out))
    FrameSink::CheckPattern(options.out);
  RefuseOutputOverInput(options.out, {options.first, options.second});
  const Ease ease = ParseEase(options.ease);

  const PluginLibrary plugin = LoadPlugin(common);
  const Transition& transition = plugin.Find(options.transition);
  RequireRenderer(transition, options.format);

  auto first = FrameSource::Open(options.first);
  auto second = FrameSource::Open(options.second);
  for (const FrameSource* source : {first.get(), second.get()})
    if (!source->IsClip())
      throw UsageError("splice joins two clips; " + source->name() +
                       " is a still picture");
  MatchInputs(*first, second, options.second, options.media);
  ChooseColour(*first, *second);
  const ColourTags colour = first->facts().colour.Or(second->facts().colour);
  EncodeSettings settings = EncoderFor(options.out, options.media, colour);

  const int64_t overlap = options.overlap;
  const double framesPerSecond = FramesPerSecond(first->stream().rate);
  // The transition's first frame in A: given, or A's last `overlap` frames.
  std::optional<int64_t> start;
  if (!options.offset.empty()) start = OffsetFrame(options.offset, framesPerSecond);
  const bool withSound = FrameSink::IsEncoded(options.out) && !options.noAudio &&
                         (first->facts().audio || second->facts().audio);
  const ClipFacts& factsA = first->facts();
  int64_t exactA = factsA.framesExact ? factsA.frames : -1;
  // The sound's cut must fall on the transition's first frame.
  if (withSound && !start && exactA < 0 && options.first != "-")
    exactA = CountFrames(options.first);
  const auto tooFew = [&](int64_t have) {
    return UsageError(
        "--offset " + options.offset + " starts the transition at frame " +
        std::to_string(*start) + " of " + first->name() + ", which needs " +
        std::to_string(*start + overlap) + " frames for an overlap of " +
        std::to_string(overlap) + "; it has " + std::to_string(have));
  };
  if (start && exactA >= 0 && *start + overlap > exactA) throw tooFew(exactA);
  const bool knownStart = start.has_value();
  if (!start && exactA >= overlap) start = exactA - overlap;

  if (withSound && start && framesPerSecond > 0) {
    const FrameSource& voiced = first->facts().audio ? *first : *second;
    AudioPlan plan;
    plan.first = first->facts().audio ? options.first : "";
    plan.second = second->facts().audio ? options.second : "";
    plan.firstSeconds = static_cast<double>(*start + overlap) / framesPerSecond;
    plan.overlapSeconds = static_cast<double>(overlap) / framesPerSecond;
    if (voiced.facts().sampleRate > 0) plan.sampleRate = voiced.facts().sampleRate;
    if (!voiced.facts().channelLayout.empty())
      plan.channelLayout = voiced.facts().channelLayout;
    settings.audio = plan;
  } else if (withSound) {
    Note("the inputs' sound is not written: where the transition starts in " +
         first->name() + " is not known before its end (give --offset)");
  } else if (!options.noAudio && (first->facts().audio || second->facts().audio)) {
    Note("the inputs' sound is not written: " + options.out + " carries video only");
  }

  const auto tooShort = [&](const FrameSource& source, size_t frames) {
    return Failure(source.name() + " has " + std::to_string(frames) +
                   " frames, fewer than the overlap of " + std::to_string(overlap));
  };
  // With both clips counted from their files' sizes, both are known to be
  // long enough, and the transition's frames are read as they are drawn:
  // a splice then holds a few frames, not the overlap's of both clips.
  const ClipFacts& factsB = second->facts();
  if (factsA.framesCounted && factsB.framesCounted && factsB.frames < overlap)
    throw tooShort(*second, static_cast<size_t>(factsB.frames));
  const bool streamed = factsA.framesCounted && factsB.framesCounted && start &&
                        *start + overlap <= exactA;
  // Otherwise the first frames of the second clip are read before anything
  // is written, so a clip shorter than the overlap never leaves a partial
  // output, even on standard output.
  std::vector<Picture> head(static_cast<size_t>(streamed ? 0 : overlap));
  for (size_t i = 0; i < head.size(); ++i)
    if (!second->Next(head[i])) throw tooShort(*second, i);

  const DrawingPlan plan = PlanDrawing(common, transition, options.format);
  auto sink = FrameSink::Open(options.out, OutputStream(*first, *second), settings);
  std::deque<Picture> tail;  // the first clip's frames not yet passed on
  enum class Phase { kFirst, kTransition, kSecond } phase = Phase::kFirst;
  int64_t passed = 0;  // A's frames passed on untouched
  size_t step = 0;
  // With a known start, A's frames before it pass on, the next `overlap`
  // are the transition's and the rest of A is never read.
  const auto readKnownStart = [&]() -> std::optional<Picture> {
    if (passed < *start) {
      Picture picture;
      if (!first->Next(picture)) throw tooFew(passed);
      ++passed;
      return picture;
    }
    while (tail.size() < head.size()) {
      Picture picture;
      if (!first->Next(picture))
        throw tooFew(passed + static_cast<int64_t>(tail.size()));
      tail.push_back(std::move(picture));
    }
    first.reset();
    return std::nullopt;
  };
  // Otherwise A is read `overlap` + 1 frames ahead to find its last ones.
  const auto readToTheEnd = [&]() -> std::optional<Picture> {
    while (tail.size() <= head.size()) {
      Picture picture;
      if (!first->Next(picture)) break;
      tail.push_back(std::move(picture));
    }
    if (tail.size() > head.size()) {
      Picture picture = std::move(tail.front());
      tail.pop_front();
      return picture;
    }
    if (tail.size() < head.size()) throw tooShort(*first, tail.size());
    return std::nullopt;
  };
  // Streamed, A's frames before the start pass on, then A and B are read
  // side by side.
  const auto readStreamed = [&](FrameJob& job) {
    const auto endedEarly = [&](const FrameSource& source, int64_t frames,
                                int64_t counted) {
      return Failure(source.name() + " ends after " + std::to_string(frames) +
                     " frames; its size gives " + std::to_string(counted));
    };
    if (!first->Next(job.from))
      throw endedEarly(*first, *start + static_cast<int64_t>(step), exactA);
    if (!second->Next(job.to))
      throw endedEarly(*second, static_cast<int64_t>(step), factsB.frames);
  };
  const auto next = [&](FrameJob& job) -> bool {
    if (phase == Phase::kFirst) {
      std::optional<Picture> untouched =
          streamed     ? (passed < *start ? readKnownStart() : std::nullopt)
          : knownStart ? readKnownStart()
                       : readToTheEnd();
      if (untouched) {
        job.result = std::move(*untouched);
        return true;
      }
      phase = Phase::kTransition;
    }
    if (phase == Phase::kTransition) {
      job.draw = true;
      if (streamed) {
        readStreamed(job);
      } else {
        job.from = std::move(tail[step]);
        job.to = std::move(head[step]);
      }
      job.position = FramePosition(ease, static_cast<int64_t>(step),
                                   static_cast<double>(overlap - 1));
      if (++step == static_cast<size_t>(overlap)) {
        phase = Phase::kSecond;
        first.reset();  // the rest of A is never shown
      }
      return true;
    }
    return second->Next(job.result);
  };
  const double duration = static_cast<double>(overlap - 1);
  const int64_t secondFrames = second->facts().frames;
  const int64_t untouchedA = start ? *start : factsA.frames - overlap;
  ProgressBar progress(untouchedA >= 0 && secondFrames >= 0
                           ? untouchedA + secondFrames
                           : 0,
                       common.quiet);
  OrderedPipeline<FrameJob>::Run(
      plan.workers, next,
      [&](FrameJob& job) {
        if (!job.draw) return;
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

void RunDemo(const CommonOptions& common, const DemoOptions& options) {
  if (!FrameSink::IsSingleStill(options.out))
    throw UsageError("the demo writes one picture (like erasefx-demo.png), not " +
                     options.out);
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
