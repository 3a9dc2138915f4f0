#include "host_layer/drawing.h"

#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include "host_layer/catalogue.h"

namespace erasefx::hosting {
namespace {

// The generator's first state on every thread (frame/random.h).
constexpr uint32_t kFirstRandomState = 1;

void DrawOnNewThread(const std::function<void()>& draw) {
  std::exception_ptr error;
  std::thread drawer([&] {
    try {
      draw();
    } catch (...) {
      error = std::current_exception();
    }
  });
  drawer.join();
  if (error) std::rethrow_exception(error);
}

// Draws from the first state on the calling thread, then gives the thread
// its own state back, as if the frame had been drawn on a thread of its own.
void DrawFromFirstState(const DrawingMeans& means,
                        const std::function<void()>& draw) {
  const uint32_t state = means.randomState();
  means.setRandomState(kFirstRandomState);
  try {
    draw();
  } catch (...) {
    means.setRandomState(state);
    throw;
  }
  means.setRandomState(state);
}

void DrawAfresh(const DrawingMeans& means, const std::function<void()>& draw) {
  if (means.randomState != nullptr && means.setRandomState != nullptr)
    DrawFromFirstState(means, draw);
  else DrawOnNewThread(draw);
}

// The worker count is the process's, and frames may be drawn on several
// threads at once (Python's threads, an editor's): the first frame that
// needs no workers sets the count to 1, and the last one to finish gives the
// count it found back, so the other transitions keep their workers and no
// frame ends another's hold while it draws.
class WorkersHeld {
 public:
  explicit WorkersHeld(const DrawingMeans& means) : means_(means) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (holders_++ == 0) {
      saved_ = means_.workers();
      means_.setWorkers(1);
    }
  }
  ~WorkersHeld() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (--holders_ == 0) means_.setWorkers(saved_);
  }
  WorkersHeld(const WorkersHeld&) = delete;
  WorkersHeld& operator=(const WorkersHeld&) = delete;

 private:
  const DrawingMeans& means_;
  static std::mutex mutex_;
  static int holders_;
  static int saved_;
};

std::mutex WorkersHeld::mutex_;
int WorkersHeld::holders_ = 0;
int WorkersHeld::saved_ = 0;

}  // namespace

DrawingRule ReproducibleDrawing(const std::string& identifier, RenderFormat format) {
  const TransitionNotes* notes = FindNotes(identifier);
  const bool drawsRandom = notes == nullptr || notes->drawsRandom;
  DrawingRule rule;
  rule.threadPerFrame = drawsRandom;
  // Ours draw a frame in pixel order whatever the workers (drawing.h).
  rule.serialWorkers = notes == nullptr && format == RenderFormat::kPacked;
  return rule;
}

DrawingRule ReproducibleDrawing(const Transition& transition, RenderFormat format) {
  return ReproducibleDrawing(transition.identifier, format);
}

void DrawByRule(const DrawingRule& rule, const std::function<void()>& draw,
                const DrawingMeans& means) {
  if (!rule.threadPerFrame) {
    draw();
    return;
  }
  if (!rule.serialWorkers || means.workers == nullptr ||
      means.setWorkers == nullptr) {
    DrawAfresh(means, draw);
    return;
  }
  const WorkersHeld held(means);
  DrawAfresh(means, draw);
}

bool PackedRowOrderFree(const std::string& identifier) {
  const TransitionNotes* notes = FindNotes(identifier);
  return notes != nullptr && notes->rowOrderFree;
}

bool PackedRowOrderFree(const Transition& transition) {
  return PackedRowOrderFree(transition.identifier);
}

}  // namespace erasefx::hosting
