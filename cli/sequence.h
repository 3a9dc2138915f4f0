// The frames of a splice of any number of clips, in order: each clip's
// untouched frames, and at each junction the transition's frames, drawn from
// the outgoing clip's frames and the incoming clip's first ones.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/frame_source.h"
#include "cli/probe.h"
#include "host_layer/errors.h"
#include "host_layer/picture.h"
#include "host_layer/timing.h"

namespace erasefx::cli {

// One frame of multi-frame work: either a frame passed through untouched or
// one to draw from two inputs.
struct FrameJob {
  bool draw = false;
  hosting::Picture from;
  hosting::Picture to;
  const hosting::Transition* transition = nullptr;  // a splice's junction's
  double position = 0;
  double duration = 0;
  hosting::Picture result;
};

// One clip of a splice: the frames from its in point to its out point (or
// its end); a still is a clip of a given length.
struct SpliceClip {
  std::string path;
  std::unique_ptr<FrameSource> source;
  int64_t in = 0;              // frames skipped at its start
  std::optional<int64_t> out;  // the frame it ends before, from its start
  int64_t shown = 0;           // frames taken from the in point on
  std::string name;            // for messages, once the source is closed
  ClipFacts facts;

  // The clip's next frame; false at its end (or its out point).
  bool Take(hosting::Picture& picture);

 private:
  bool Ended();

  int64_t skipped_ = 0;
  bool ended_ = false;
};

// Where two clips meet: the transition over the outgoing clip's frames from
// `start` (or its last `overlap`) and the incoming clip's first `overlap`.
struct Junction {
  const hosting::Transition* transition = nullptr;
  hosting::Ease ease = hosting::Ease::kLinear;
  int64_t overlap = 0;
  std::optional<int64_t> start;  // from the outgoing clip's in point
  std::string offsetText;        // its name and value as given, for messages
};

// At most one junction's frames of two clips are held, however many clips
// there are. Each clip's source is closed once its last shown frame is read.
class SpliceSequence {
 public:
  SpliceSequence(std::vector<SpliceClip>& clips,
                 const std::vector<Junction>& junctions)
      : clips_(clips), junctions_(junctions) {}

  // Reads the first incoming clip's first frames before anything is
  // written, so a clip shorter than the overlap never leaves a partial
  // output, even on standard output.
  void ReadFirstHead() { ReadHead(0); }

  // The next frame of the splice; false after the last clip's last frame.
  // Throws Failure or UsageError for a clip too short for its transitions.
  bool Next(FrameJob& job);

 private:
  const Junction& Ahead() const { return junctions_[current_]; }
  // The frames of the current clip taken by the transition before it.
  int64_t Behind() const {
    return current_ == 0 ? 0 : junctions_[current_ - 1].overlap;
  }
  std::optional<hosting::Picture> Untouched();
  void ReadHead(size_t junction);
  void Transit(FrameJob& job);
  hosting::UsageError TooFew(const SpliceClip& clip) const;
  hosting::Failure TooShort(size_t index, int64_t needed) const;

  std::vector<SpliceClip>& clips_;
  const std::vector<Junction>& junctions_;
  size_t current_ = 0;
  size_t step_ = 0;
  bool inTransition_ = false;
  bool streamHead_ = false;
  std::deque<hosting::Picture> tail_;   // the current clip's frames read ahead
  std::vector<hosting::Picture> head_;  // the incoming clip's first frames
};

}  // namespace erasefx::cli
