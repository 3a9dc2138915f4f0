// How a run draws its frames: with which library, on how many workers,
// and whether each frame needs a thread of its own.
#pragma once

#include <functional>
#include <vector>

#include "cli/commands.h"
#include "host_layer/plugin_host.h"

namespace erasefx::cli {

// The library of --plugin, or the one installed beside the command.
hosting::PluginLibrary LoadPlugin(const CommonOptions& common);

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

// The plan for drawing `transitions` in `format`; sets OpenCV's workers
// once for the run.
DrawingPlan PlanDrawing(const CommonOptions& common,
                        const std::vector<const hosting::Transition*>& transitions,
                        hosting::RenderFormat format);

// Runs `draw` on the calling thread, or on a thread of its own when the plan
// asks for one; an exception reaches the caller either way.
void DrawFrame(const DrawingPlan& plan, const std::function<void()>& draw);

}  // namespace erasefx::cli
