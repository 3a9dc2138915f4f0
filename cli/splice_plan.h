// A splice's plan, before any frame is read: each junction's transition,
// ease, overlap and offset; each clip's in and out points, checked against
// what is known of its length; the frame count; the sound's parts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/edit_list.h"
#include "cli/sequence.h"
#include "cli/sound_graph.h"
#include "host_layer/plugin_host.h"

namespace erasefx::cli {

// The junctions of `list`, one per transition, their overlaps and offsets
// read at `framesPerSecond`. Throws UsageError for an overlap under 2 frames
// or a value that is not a time.
std::vector<Junction> JunctionsOf(
    const EditList& list, const std::vector<const hosting::Transition*>& transitions,
    double framesPerSecond);

// Every clip whose length is known holds its transitions' frames: a
// transition longer than its clips is refused before any frame is read
// and before memory is taken for it, however long it is.
void CheckLengths(const std::vector<SpliceClip>& clips,
                  const std::vector<Junction>& junctions);

// Each clip's in and out points; a still lasts --still-duration, by default
// its transitions and a second.
// Throws UsageError for a cut out of order or past a known end.
void PlaceClips(std::vector<SpliceClip>& clips, const EditList& list,
                const std::vector<Junction>& junctions, double framesPerSecond,
                const std::string& stillDuration);

// A y4m file's size gives its length, and so where its transition starts:
// its frames are then read as they are drawn, none held ahead. An offset
// beyond that length is refused before anything is written.
void PlaceTransitionsOfCountedClips(const std::vector<SpliceClip>& clips,
                                    std::vector<Junction>& junctions);

// The splice's frame count when every clip's is known, else 0.
int64_t SpliceTotal(const std::vector<SpliceClip>& clips,
                    const std::vector<Junction>& junctions);

// The sound of the splice: each clip's shown stretch, cross-faded at each
// junction, in the first sound's sample rate and the widest channel layout;
// a change of a clip's sound format is said.
// Call it only when a clip has sound.
SoundPlan PlanSound(const std::vector<SpliceClip>& clips,
                    const std::vector<Junction>& junctions, double framesPerSecond,
                    const std::string& out);

}  // namespace erasefx::cli
