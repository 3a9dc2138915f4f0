#include "cli/sequence.h"

#include <algorithm>

namespace erasefx::cli {
using namespace erasefx::hosting;  // the host library the command is built on

bool SpliceClip::Take(Picture& picture) {
  // `out` counts from the clip's start and `shown` from its in point: in 10 and out 25 give 15
  // frames.
  if (out && in + shown >= *out) return false;
  // The skipping happens on the first call; later calls find skipped_ equal to `in`. The dropped
  // frames are overwritten in `picture`.
  for (; in > skipped_; ++skipped_)
    if (!source->Next(picture)) return Ended();
  if (!source->Next(picture)) return Ended();
  ++shown;
  return true;
}

// A container whose header promises more frames than it holds (a file
// cut short) is taken by its real length, and said.
bool SpliceClip::Ended() {
  const ClipFacts& facts = source->facts();
  const int64_t read = skipped_ + shown;
  // A y4m file's count comes from its size and an estimate promises nothing, so neither gives the
  // note. ended_ keeps it to one note per clip.
  if (!ended_ && facts.framesExact && !facts.framesCounted && facts.frames > read)
    Note(source->name() + " has " + std::to_string(read) + " frames, not the " +
         std::to_string(facts.frames) +
         " its header gives; its real length is used");
  ended_ = true;
  return false;
}

// Expects a fresh job: a frame passed through leaves `draw` as it finds it.
bool SpliceSequence::Next(FrameJob& job) {
  if (current_ + 1 == clips_.size()) {
    if (clips_[current_].Take(job.result)) return true;
    const int64_t head = junctions_.back().overlap;
    if (clips_[current_].shown < head) throw TooShort(current_, head);
    return false;
  }
  // Once a transition has begun, Untouched is not asked again until Transit has drawn all its
  // frames.
  if (step_ == 0 && !inTransition_) {
    if (std::optional<Picture> untouched = Untouched()) {
      job.result = std::move(*untouched);
      return true;
    }
    inTransition_ = true;
    ReadHead(current_);
  }
  Transit(job);
  return true;
}

// The next frame that passes on untouched, or none when the transition
// begins.
std::optional<Picture> SpliceSequence::Untouched() {
  SpliceClip& clip = clips_[current_];
  const Junction& junction = Ahead();
  if (junction.start) {
    if (*junction.start < Behind())
      throw UsageError(junction.offsetText +
                       " starts a transition inside the one before it in " +
                       clip.name);
    if (clip.shown >= *junction.start) return std::nullopt;
    Picture picture;
    if (!clip.Take(picture)) throw TooFew(clip);
    return picture;
  }
  // Read `overlap` + 1 frames ahead to find the clip's last ones.
  const size_t overlap = static_cast<size_t>(junction.overlap);
  while (tail_.size() <= overlap) {
    Picture picture;
    if (!clip.Take(picture)) break;
    tail_.push_back(std::move(picture));
  }
  if (tail_.size() > overlap) {
    Picture picture = std::move(tail_.front());
    tail_.pop_front();
    return picture;
  }
  if (tail_.size() < overlap) throw TooShort(current_, Behind() + junction.overlap);
  return std::nullopt;
}

// The incoming clip's first frames, unless they can be read as they are
// drawn: a y4m file's size says it has them.
void SpliceSequence::ReadHead(size_t junction) {
  SpliceClip& next = clips_[junction + 1];
  const int64_t overlap = junctions_[junction].overlap;
  if (!head_.empty() || next.shown > 0) return;
  const ClipFacts& facts = next.source->facts();
  if (facts.framesCounted && !next.out && facts.frames >= next.in + overlap) {
    streamHead_ = true;
    return;
  }
  streamHead_ = false;
  // Taken one by one, so a clip shorter than a huge overlap is found
  // before memory is taken for frames it does not have.
  while (head_.size() < static_cast<size_t>(overlap)) {
    Picture picture;
    if (!next.Take(picture)) throw TooShort(junction + 1, overlap);
    head_.push_back(std::move(picture));
  }
}

void SpliceSequence::Transit(FrameJob& job) {
  SpliceClip& clip = clips_[current_];
  const Junction& junction = Ahead();
  job.draw = true;
  job.transition = junction.transition;
  // Steps run from 0 to overlap - 1, so the last frame falls exactly on the duration: 25 frames
  // give steps 0 to 24 and a duration of 24.
  job.duration = static_cast<double>(junction.overlap - 1);
  if (junction.start) {
    // With a given start nothing was read ahead, so the outgoing frames come straight from the
    // clip.
    if (!clip.Take(job.from)) throw TooFew(clip);
  } else {
    job.from = std::move(tail_[step_]);
  }
  if (streamHead_) {
    if (!clips_[current_ + 1].Take(job.to))
      throw Failure(clips_[current_ + 1].name + " ends before its size says");
  } else {
    job.to = std::move(head_[step_]);
  }
  job.position =
      FramePosition(junction.ease, static_cast<int64_t>(step_), job.duration);
  if (++step_ < static_cast<size_t>(junction.overlap)) return;
  // The rest of the outgoing clip is never shown.
  clip.source.reset();
  tail_.clear();
  head_.clear();
  step_ = 0;
  inTransition_ = false;
  // The new current clip has already counted its head frames as shown.
  ++current_;
}

UsageError SpliceSequence::TooFew(const SpliceClip& clip) const {
  const Junction& junction = Ahead();
  return UsageError(junction.offsetText + " starts the transition at frame " +
                    std::to_string(*junction.start) + " of " + clip.name +
                    ", which needs " +
                    std::to_string(*junction.start + junction.overlap) +
                    " frames for an overlap of " + std::to_string(junction.overlap) +
                    "; it has " + std::to_string(clip.shown));
}

Failure SpliceSequence::TooShort(size_t index, int64_t needed) const {
  const SpliceClip& clip = clips_[index];
  // The last clip has no junction after it, so the index is held to the last junction.
  const int64_t overlap = junctions_[std::min(index, junctions_.size() - 1)].overlap;
  return Failure(clip.name + " has " + std::to_string(clip.shown) +
                 " frames, fewer than the overlap of " + std::to_string(overlap) +
                 (needed > overlap
                      ? " (its two transitions need " + std::to_string(needed) + ")"
                      : ""));
}

}  // namespace erasefx::cli
