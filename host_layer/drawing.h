// The drawing rule: how every door draws a frame so that one request
// (transition, two pictures, position, ease, renderer) gives the same bytes
// on every call, in every door, whatever was drawn before.
//
// Wind and CrossZoom draw from the plug-in's pseudo-random generator, held
// per thread and starting from the same state on every new thread. So:
//   1. every draw of a frame starts from the generator's first state, as on
//      a thread new for the frame: a door that holds the generator (the
//      plug-in linked in) sets the state and gives the thread's own state
//      back afterwards; any other door draws the frame on a new thread;
//   2. all of a frame's draws come from that one sequence. CrossZoom's
//      packed renderer, which spreads its pixels over the parallel-loop
//      workers, draws them in pixel order from the calling thread's state
//      whatever the workers, and keeps them; a transition of another
//      library, whose workers may draw from their own sequences, is given
//      no workers while it draws.
// Transitions that draw no random numbers are drawn as they are. A
// transition of another library may do both and is drawn by the whole rule.
//
// The raw renderers a door offers as such (Python's render_planar and
// render_packed, JavaScript's renderPlanar and renderPacked) are the
// plug-in's own contract and keep its per-thread sequence.
#pragma once

#include <cstdint>
#include <functional>

#include "host_layer/plugin_host.h"
#include "host_layer/vocabulary.h"

namespace erasefx::hosting {

struct DrawingRule {
  bool threadPerFrame = false;  // start the draws from the first state
  bool serialWorkers = false;   // and give the parallel loops no workers
};

// The rule for `transition` drawn by `format`.
DrawingRule ReproducibleDrawing(const Transition& transition, RenderFormat format);
DrawingRule ReproducibleDrawing(const std::string& identifier, RenderFormat format);

// What a door can reach to follow the rule; any part may be missing.
struct DrawingMeans {
  // The calling thread's generator state, where the plug-in is linked in.
  uint32_t (*randomState)() = nullptr;
  void (*setRandomState)(uint32_t state) = nullptr;
  // The parallel-loop facility's worker count (host_layer/opencv_workers.h).
  int (*workers)() = nullptr;
  void (*setWorkers)(int count) = nullptr;
};

// Runs `draw` as the rule says; an exception reaches the caller either way.
void DrawByRule(const DrawingRule& rule, const std::function<void()>& draw,
                const DrawingMeans& means = {});

// True when the packed renderer of `transition` treats every row alike, so
// it draws the same picture on rows stored either way up and a host may hand
// it top-down memory (false for a transition of another library).
bool PackedRowOrderFree(const Transition& transition);
bool PackedRowOrderFree(const std::string& identifier);

}  // namespace erasefx::hosting
