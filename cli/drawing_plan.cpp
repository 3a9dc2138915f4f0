#include "cli/drawing_plan.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include <opencv2/core.hpp>

#include "host_layer/drawing.h"
#include "host_layer/errors.h"

namespace erasefx::cli {
using namespace erasefx::hosting;  // the host library the command is built on
namespace {

int WorkerCount(const CommonOptions& common) {
  if (common.threads > 0) return common.threads;
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? static_cast<int>(cores) : 1;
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
  const int cores =
      static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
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
