/*
 * Turns the text of an edit list into frame numbers for a splice and refuses cuts and overlaps
 * that the clips are known to be too short for. JunctionsOf comes first, since PlaceClips needs
 * the overlaps to size stills; PlaceClips then fills in the points, names and facts that the later
 * steps read. PlaceTransitionsOfCountedClips fixes starts where the length is certain, and
 * CheckLengths judges the junctions still without one. SpliceTotal gives the expected frame count,
 * while PlanSound works from the frames really taken and so must follow the reading.
 */
#include "cli/splice_plan.h"

#include <algorithm>

#include "cli/output_file.h"
#include "host_layer/counts.h"
#include "host_layer/errors.h"
#include "host_layer/timing.h"

namespace erasefx::cli {
using namespace erasefx::hosting;  // the host library the command is built on
namespace {

// The frames a clip is known to hold before it is read: counted from a y4m
// file's size or stored in the container exactly, or estimated from its
// duration, which may fall one frame short. -1 when not known.
int64_t KnownFrames(const SpliceClip& clip, bool& estimated) {
  const ClipFacts& facts = clip.source->facts();
  estimated = !facts.framesCounted && !facts.framesExact;
  // A y4m file whose size is no whole number of frames (one cut inside a
  // frame) is known only once read: its reading says what went wrong.
  const bool y4m = clip.path == "-" || LowerExtension(clip.path) == ".y4m";
  // A still has no length of its own, so it counts as unknown here and PlaceClips gives it one.
  if (!clip.source->IsClip() || (y4m && !facts.framesCounted)) return -1;
  return facts.frames;
}

// A clip's in and out points, checked against the clip itself: out after
// in, both within its length where that is known.
void CheckCut(const SpliceClip& clip, const EditList& list, size_t i) {
  const auto frameText = [](int64_t frame) {
    return " (frame " + std::to_string(frame) + ")";
  };
  // This needs no clip length, so it comes first and holds even for clips whose length is unknown.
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
  // An estimate may be one frame short, so one more is allowed. For about 100 frames, an out point
  // of 101 passes and 102 is refused; for exactly 100, 100 passes and 101 is refused.
  const int64_t last = frames + (estimated ? 1 : 0);
  const std::string length = " of " + clip.source->name() + ", which has " +
                             std::to_string(frames) + (estimated ? " (about)" : "") +
                             " frames";
  // The in point is a frame to be shown, so it must lie below the length, while the out point is
  // exclusive and may equal it.
  if (!list.ins[i].empty() && clip.in >= last)
    throw UsageError(list.inNames[i] + " " + list.ins[i] + frameText(clip.in) +
                     " is past the end" + length);
  if (clip.out && *clip.out > last)
    throw UsageError(list.outNames[i] + " " + list.outs[i] + frameText(*clip.out) +
                     " is past the end" + length);
}

}  // namespace

// Junction j joins clip j to clip j + 1, so there is one junction fewer than there are clips. A
// junction without an offset keeps an empty start, which means the last `overlap` frames of the
// outgoing clip.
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

void CheckLengths(const std::vector<SpliceClip>& clips,
                  const std::vector<Junction>& junctions) {
  for (size_t i = 0; i < clips.size(); ++i) {
    const SpliceClip& clip = clips[i];
    bool estimated = false;
    int64_t end = KnownFrames(clip, estimated);
    // The estimate gets the benefit of the doubt here as in CheckCut; a clip that proves shorter
    // is refused when it is read.
    if (end >= 0 && estimated) ++end;
    if (clip.out) end = end < 0 ? *clip.out : std::min(end, *clip.out);
    if (end < 0) continue;
    const int64_t available = std::max<int64_t>(end - clip.in, 0);
    const int64_t behind = i > 0 ? junctions[i - 1].overlap : 0;
    const bool last = i == junctions.size();
    const int64_t ahead = last ? 0 : junctions[i].overlap;
    if (!last && junctions[i].start) continue;  // said with the offset's words
    // A middle clip gives separate frames to the transition before it and the one after it, so it
    // must hold both overlaps. The first clip has nothing behind and the last nothing ahead.
    const int64_t needed = behind + ahead;
    if (available >= needed) continue;
    // Names the overlap that does not fit. With overlaps of 10 and 12 around a clip of 15 frames,
    // the first fits, so 12 is named and the message adds that both need 22.
    const int64_t overlap = available < behind || last ? behind : ahead;
    throw Failure(clip.name + " has " + std::to_string(available) +
                  " frames, fewer than the overlap of " + std::to_string(overlap) +
                  (needed > overlap
                       ? " (its two transitions need " + std::to_string(needed) + ")"
                       : ""));
  }
}

void PlaceClips(std::vector<SpliceClip>& clips, const EditList& list,
                const std::vector<Junction>& junctions, double framesPerSecond,
                const std::string& stillDuration) {
  for (size_t i = 0; i < clips.size(); ++i) {
    SpliceClip& clip = clips[i];
    if (!list.ins[i].empty())
      clip.in = ParseFrames(list.ins[i], framesPerSecond, false, list.inNames[i]);
    if (!list.outs[i].empty())
      clip.out = ParseFrames(list.outs[i], framesPerSecond, false, list.outNames[i]);
    // Must run before a still gets its default out point, and while the source is open, because it
    // asks the source for its name and length.
    CheckCut(clip, list, i);
    const int64_t transitionFrames =
        (i > 0 ? junctions[i - 1].overlap : 0) +
        (i < junctions.size() ? junctions[i].overlap : 0);
    // A still between overlaps of 10 and 12 at 25 frames per second gets 10 + 12 + 25 = 47 frames,
    // which leaves about a second of it outside the transitions.
    if (!clip.source->IsClip() && !clip.out)
      clip.out = stillDuration.empty() ? transitionFrames + ToCount(framesPerSecond)
                                       : ParseFrames(stillDuration, framesPerSecond,
                                                     false, "--still-duration");
    // Copied because SpliceSequence closes a source after its last shown frame, while PlanSound
    // and error messages need these later.
    clip.name = clip.source->name();
    clip.facts = clip.source->facts();
  }
}

void PlaceTransitionsOfCountedClips(const std::vector<SpliceClip>& clips,
                                    std::vector<Junction>& junctions) {
  for (size_t j = 0; j < junctions.size(); ++j) {
    const SpliceClip& clip = clips[j];
    Junction& junction = junctions[j];
    if (!clip.facts.framesCounted) continue;
    const int64_t end =
        clip.out ? std::min(*clip.out, clip.facts.frames) : clip.facts.frames;
    const int64_t behind = j > 0 ? junctions[j - 1].overlap : 0;
    // The start counts from the in point: 100 frames, an in point of 10 and an overlap of 12 give
    // 78. With a start, SpliceSequence need not read ahead to find the clip's end. If the
    // transition would run into the one before, the start stays empty and CheckLengths, which
    // passes over junctions that have one, can still refuse the clip.
    if (!junction.start && end - clip.in - junction.overlap >= behind)
      junction.start = end - clip.in - junction.overlap;
    // A start derived just above fits by construction, so this catches given offsets: 95 with an
    // overlap of 12 needs 107 frames.
    if (junction.start && clip.in + *junction.start + junction.overlap > end)
      throw UsageError(
          junction.offsetText + " starts the transition at frame " +
          std::to_string(*junction.start) + " of " + clip.name + ", which needs " +
          std::to_string(*junction.start + junction.overlap) +
          " frames for an overlap of " + std::to_string(junction.overlap) +
          "; it has " + std::to_string(end - clip.in));
  }
}

int64_t SpliceTotal(const std::vector<SpliceClip>& clips,
                    const std::vector<Junction>& junctions) {
  int64_t total = 0;
  for (const SpliceClip& clip : clips) {
    const int64_t frames =
        clip.out ? *clip.out - clip.in : clip.facts.frames - clip.in;
    // One clip of unknown length makes the whole total unknown, which ProgressBar takes as 0.
    if (frames < 0 || (!clip.out && clip.facts.frames < 0)) return 0;
    total += frames;
  }
  // Each transition frame uses a frame from both clips but is shown once: clips of 100, 80 and 60
  // frames with overlaps of 10 and 12 give 218.
  for (const Junction& junction : junctions) total -= junction.overlap;
  return std::max<int64_t>(total, 0);
}

// At least one clip must have sound, since `first` and `widest` are used without a null check;
// RunSplice calls this only in that case.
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
    // The strict comparison keeps the earliest clip when channel counts are equal.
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
    // `shown` counts the frames taken, transitions included. At 25 frames per second, an in point
    // of 50 and 100 frames shown give a part starting at 2 seconds and lasting 4.
    part.seconds = static_cast<double>(clips[i].shown) / framesPerSecond;
    plan.parts.push_back(part);
    if (facts.audio && (facts.sampleRate != plan.sampleRate ||
                        facts.channelLayout != plan.channelLayout))
      Note(clips[i].name + "'s sound (" + std::to_string(facts.sampleRate) + " Hz " +
           (facts.channelLayout.empty() ? "unknown layout" : facts.channelLayout) +
           ") is converted to " + std::to_string(plan.sampleRate) + " Hz " +
           plan.channelLayout + " for " + out);
  }
  // Cross-fades overlap the parts by as long as the transitions overlap the pictures, which keeps
  // both in step: 12 frames at 25 per second are 0.48 seconds.
  for (const Junction& junction : junctions)
    plan.crossFades.push_back(static_cast<double>(junction.overlap) /
                              framesPerSecond);
  return plan;
}

}  // namespace erasefx::cli
