// What a transition planted in a tractor can learn about the clips on its
// two tracks: MLT hands it frames only, but the tracks it is connected to
// are the playlists (a mix on one track, whose track is a tractor of two
// playlists) or the track tractors (a composition between tracks) that
// hold the clips.
#pragma once

#include <optional>

#include <framework/mlt.h>

#include "mlt/direction.h"

namespace erasefx::mlt {

// The spans of the clips on the transition's first and second track at
// timeline frame `position`; an input is unknown when its track is no
// playlist or tractor (a bare clip), or shows a blank there.
struct InputSpans {
  std::optional<ClipSpan> first;
  std::optional<ClipSpan> second;
};

InputSpans FindInputSpans(mlt_transition transition, mlt_position position);

}  // namespace erasefx::mlt
