/*
 * Decides from a transition's notes how its frames must be drawn to be repeatable, and carries
 * that out. ReproducibleDrawing makes the rule, and DrawByRule runs the draw on the calling thread
 * or on a new one that it waits for.
 */
#include "hosting/drawing.h"

#include <exception>
#include <string>
#include <thread>

#include <opencv2/core.hpp>

#include "hosting/catalogue.h"

namespace erasefx::hosting {
namespace {

void DrawOnNewThread(const std::function<void()>& draw) {
  std::exception_ptr error;
  std::thread drawer([&] {
    try {
      draw();
    } catch (...) {
      // An exception leaving a thread's function would end the process, so it is carried over and
      // rethrown after the join.
      error = std::current_exception();
    }
  });
  drawer.join();
  if (error) std::rethrow_exception(error);
}

}  // namespace

DrawingRule ReproducibleDrawing(const Transition& transition, RenderFormat format) {
  const TransitionNotes* notes = FindNotes(transition.identifier);
  const bool drawsRandom = notes == nullptr || notes->drawsRandom;
  const bool parallelPacked = notes == nullptr || notes->parallelPacked;
  DrawingRule rule;
  rule.threadPerFrame = drawsRandom;
  // A random, parallel transition gets a single worker only when packed; its planar draw just gets
  // a new thread.
  rule.serialWorkers =
      drawsRandom && parallelPacked && format == RenderFormat::kPacked;
  return rule;
}

void DrawByRule(const DrawingRule& rule, const std::function<void()>& draw) {
  if (!rule.threadPerFrame) {
    draw();
    return;
  }
  if (!rule.serialWorkers) {
    DrawOnNewThread(draw);
    return;
  }
  // OpenCV's worker count is the process's: it is given back afterwards, so
  // the other transitions drawn in this process keep their workers.
  const int workers = cv::getNumThreads();
  // With one thread, OpenCV runs its parallel loops on the thread that calls them.
  cv::setNumThreads(1);
  try {
    DrawOnNewThread(draw);
  } catch (...) {
    // The count is restored on failure too, before the exception travels on.
    cv::setNumThreads(workers);
    throw;
  }
  cv::setNumThreads(workers);
}

bool PackedRowOrderFree(const Transition& transition) {
  const TransitionNotes* notes = FindNotes(transition.identifier);
  // Without notes the answer is false, so an unknown transition gets its rows flipped.
  return notes != nullptr && notes->rowOrderFree;
}

}  // namespace erasefx::hosting
