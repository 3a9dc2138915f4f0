// Where a transition's frame falls and which of its two inputs plays first,
// from the numbers MLT knows about them. Nothing here touches MLT itself, so
// the rules can be tested on their own.
#pragma once

#include <cstdint>
#include <optional>

namespace erasefx::mlt {

// The frames of the timeline, first and last, that the clip shown by one of
// a transition's inputs occupies.
struct ClipSpan {
  int64_t first = 0;
  int64_t last = 0;
};

// Which input is the clip that plays first.
enum class PlayOrder {
  kAsPlanted,  // the first input (MLT's a_track) plays first
  kExchanged,  // the second input (b_track) plays first
};

// The incoming clip starts where the transition starts and the outgoing one
// ends where it ends: the arrangement of the two inputs whose clips come
// closest to that wins: the one with more edges exactly in place, else the
// one whose nearer edge is nearer.
// Kdenlive plants a same-track mix with its track's first playlist as the
// first input whichever clip that playlist holds, and a composition with
// the lower track first at either end of the upper clip: this tells the
// cases apart. With a span unknown (a clip straight on a track, as melt's
// own -mix builds) or nothing to tell them apart, the planted order holds.
PlayOrder FindPlayOrder(const std::optional<ClipSpan>& first,
                        const std::optional<ClipSpan>& second, int64_t in,
                        int64_t out);

// How far the transition has gone at timeline frame `position` when it
// runs from frame `in` to frame `out`: 0 at `in`, 1 at `out`, evenly in
// between, held to [0, 1] outside. A transition one frame long is at 1.
double Progress(int64_t position, int64_t in, int64_t out);

}  // namespace erasefx::mlt
