/*
 * Draws a transition between two inputs without splicing them: one frame at a fraction, a run of N
 * frames, or the single frame a planned splice would show at a given time. RunRender settles which
 * of these is asked for and hands the last to RenderAtTime, which finds its frames by reading each
 * clip forward. Both paths check the options and output first, then load the plugin, open and
 * match the inputs, choose their colour together and open the sink. The output is committed only
 * after the last frame is written, so an exception on the way skips the commit.
 */
#include "cli/commands.h"

#include <optional>

#include "cli/drawing_plan.h"
#include "cli/encoder_settings.h"
#include "cli/frame_sink.h"
#include "cli/frame_source.h"
#include "cli/input_matching.h"
#include "cli/output_check.h"
#include "cli/pipeline.h"
#include "cli/progress.h"
#include "cli/sequence.h"
#include "host_layer/errors.h"
#include "host_layer/plugin_host.h"
#include "host_layer/timing.h"
#include "host_layer/vocabulary.h"

namespace erasefx::cli {
using namespace erasefx::hosting;  // the host library the command is built on
namespace {

// The frame `index` of a clip, and how many frames it has when `counted`
// (the clip is then read to its end); false when it has no such frame.
bool FrameOfClip(FrameSource& clip, int64_t index, bool counted, Picture& frame,
                 int64_t& frames) {
  // One picture is reused for each read and moved out only at `index`. Without `counted`, index 2
  // stops the loop with `frames` at 3; a clip of 5 frames asked for index 7 stops at 5, and the
  // result is false.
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
  // The pointers are taken after MatchInputs, which may put a newly opened source in `to`.
  ChooseColour({from.get(), to.get()});
  const double framesPerSecond = FramesPerSecond(from->stream().rate);
  const int64_t overlap =
      ParseFrames(options.overlap, framesPerSecond, true, "--overlap");
  // The duration below is overlap - 1, so two frames are the fewest that give it a length above
  // zero.
  if (overlap < 2) throw UsageError("--overlap must be at least 2 frames");
  const int64_t frame = ParseFrames(options.time, framesPerSecond, false, "--time");
  std::optional<int64_t> start;
  if (!options.offset.empty()) start = OffsetFrame(options.offset, framesPerSecond);

  // Without an offset the transition's place is A's length less the overlap.
  Picture fromFrame, toFrame, shown;
  int64_t framesA = 0;
  // Only without an offset is A read to its end, because its whole length then places the
  // transition. With an offset, framesA says merely how far the reading got.
  const bool inA = FrameOfClip(*from, frame, !start, fromFrame, framesA);
  if (!start) start = framesA - overlap;
  if (*start < 0)
    throw Failure(from->name() + " has " + std::to_string(framesA) +
                  " frames, fewer than the overlap of " + std::to_string(overlap));
  // With 100 frames in A and an overlap of 10, the transition starts at frame 90. Frame 93 is then
  // step 3, which pairs A's frame 93 with B's frame 3; step 10 and later show B alone.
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
      // A missing frame of A matters only inside the transition or before it; after it, A may well
      // have ended. This can fail only with a given offset, since a start derived from A's length
      // keeps these steps within A.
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
  // The sink is opened once the picture is ready, so a missing frame or a failed drawing is
  // reported before any output is opened.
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
  // The two sides are equal when both options are given or neither is, and both cases are refused.
  if (options.at.has_value() == (options.frames != 0))
    throw UsageError(
        "render needs exactly one of --at FRACTION, --frames N and --time T");
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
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
  // Steps count from 0, so 25 frames have a duration of 24 and the last step equals it. A single
  // --at frame uses a duration of 1.
  const double duration = options.at ? 1.0 : frames - 1;
  int read = 0;
  const auto readInputs = [&](FrameJob& job) {
    // Reading stops at the requested count, so inputs longer than that are accepted and their
    // remaining frames are left unread.
    if (read == frames) return false;
    // If B holds 10 frames and 25 are asked for, the eleventh call throws with `read` at 10,
    // naming B as the clip that ran out.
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
        // The inputs are released as soon as they are drawn, so a job waiting to be written holds
        // only its result.
        job.from = job.to = Picture{};
      },
      [&](FrameJob& job) {
        sink->Write(job.result);
        progress.Advance();
      });
  sink->Commit();
  // Reached only once the commit has succeeded; if anything throws earlier, the bar's destructor
  // ends the line instead.
  progress.Finish();
}

}  // namespace erasefx::cli
