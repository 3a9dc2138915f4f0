#include "cli/commands.h"

#include "cli/drawing_plan.h"
#include "cli/edit_list.h"
#include "cli/encoder_settings.h"
#include "cli/frame_sink.h"
#include "cli/frame_source.h"
#include "cli/input_matching.h"
#include "cli/output_check.h"
#include "cli/pipeline.h"
#include "cli/progress.h"
#include "cli/sequence.h"
#include "cli/splice_plan.h"
#include "host_layer/errors.h"
#include "host_layer/plugin_host.h"
#include "host_layer/timing.h"
#include "host_layer/vocabulary.h"

namespace erasefx::cli {
using namespace erasefx::hosting;  // the host library the command is built on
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

}  // namespace erasefx::cli
