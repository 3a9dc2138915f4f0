#include "cli/drawing_plan.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include <opencv2/core.hpp>

#if defined(__linux__)
#include <sched.h>
#endif

#include "host_layer/drawing.h"
#include "host_layer/errors.h"

namespace erasefx::cli {
using namespace erasefx::hosting;  // the host library the command is built on
namespace {

// The cores the command may run on: the machine's, or fewer where its
// affinity mask says so (taskset's, a container's), as the parallel library
// counts them.
int UsableCores() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return CPU_COUNT(&set);
#endif
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

int WorkerCount(const CommonOptions& common) {
  return common.threads > 0 ? common.threads : UsableCores();
}

}  // namespace

PluginLibrary LoadPlugin(const CommonOptions& common) {
  return PluginLibrary(common.plugin.empty() ? DefaultPluginPath() : common.plugin);
}

DrawingPlan PlanDrawing(const CommonOptions& common,
                        const std::vector<const Transition*>& transitions,
                        RenderFormat format) {
  bool drawsRandom = false, keptOnItsThread = false;
  for (const Transition* transition : transitions) {
    const DrawingRule rule = ReproducibleDrawing(*transition, format);
    drawsRandom = drawsRandom || rule.threadPerFrame;
    keptOnItsThread = keptOnItsThread || rule.serialWorkers;
  }
  // Frames are drawn side by side, so OpenCV's workers are set once for the
  // run rather than frame by frame; more of them than cores would only
  // crowd each other (and the parallel library says so on standard error).
  const int cores = UsableCores();
  if (keptOnItsThread) cv::setNumThreads(1);
  else if (common.threads > 0) cv::setNumThreads(std::min(common.threads, cores));
  return DrawingPlan{WorkerCount(common), drawsRandom};
}

void DrawFrame(const DrawingPlan& plan, const std::function<void()>& draw) {
  DrawingRule rule;
  rule.threadPerFrame = plan.threadPerFrame;  // workers were set by PlanDrawing
  try {
    DrawByRule(rule, draw);
  } catch (const std::system_error& error) {
    throw Failure(
        "cannot start a thread to draw a frame: " + error.code().message() +
        " (the system's limit on threads is reached)");
  }
}

}  // namespace erasefx::cli
