// How a host draws a transition's frames so that each frame comes out the
// same every run, whatever was drawn before it. Wind and CrossZoom draw from
// a generator held per thread, which starts from the same state on every new
// thread: a frame drawn on a thread new for it is always the same picture.
// A packed renderer that also spreads its pixels over OpenCV's workers keeps
// them on that thread, so every draw of the frame comes from it.
#pragma once

#include <functional>

#include "hosting/picture.h"
#include "hosting/plugin_host.h"

namespace erasefx::hosting {

struct DrawingRule {
  bool threadPerFrame = false;  // draw each frame on a thread of its own
  bool serialWorkers = false;   // and give OpenCV no workers while it draws
};

// The rule for `transition` drawn by `format`. A transition of another
// library may draw random numbers and use workers: it is assumed to do both.
DrawingRule ReproducibleDrawing(const Transition& transition, RenderFormat format);

// Runs `draw` as the rule says; an exception reaches the caller either way.
void DrawByRule(const DrawingRule& rule, const std::function<void()>& draw);

// True when the packed renderer of `transition` treats every row alike, so
// it draws the same picture on rows stored either way up and a host may hand
// it top-down memory (false for a transition of another library).
bool PackedRowOrderFree(const Transition& transition);

}  // namespace erasefx::hosting
