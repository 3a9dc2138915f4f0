// The OBS module's CPU cost per frame at 1920x1080, per transition and
// renderer: both scenes taken from texture bytes, the frame drawn, the
// result written as texture bytes. (The GPU's part, reading the scenes back
// and uploading the frame, is what the module logs in OBS itself; the OBS
// stage of the test command prints it.)
//
//   erasefx_obs_bench [--benchmark_filter=Push]
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include "host_layer/plugin_host.h"
#include "obs/frame_pass.h"

namespace {

using erasefx::hosting::RenderFormat;
constexpr int kWidth = 1920, kHeight = 1080;

const erasefx::hosting::PluginLibrary& Library() {
  static const erasefx::hosting::PluginLibrary library(ERASEFX_PLUGIN_PATH);
  return library;
}

void FramePass(benchmark::State& state,
               const erasefx::hosting::Transition* transition, RenderFormat format) {
  const size_t step = 4 * size_t(kWidth);
  std::vector<uint8_t> a(step * kHeight), b(step * kHeight), out(step * kHeight);
  cv::RNG rng(1);
  rng.fill(cv::Mat(1, int(a.size()), CV_8UC1, a.data()), cv::RNG::UNIFORM, 0, 256);
  rng.fill(cv::Mat(1, int(b.size()), CV_8UC1, b.data()), cv::RNG::UNIFORM, 0, 256);
  erasefx::obs::FramePass pass;
  pass.Resize(kWidth, kHeight);
  double t = 0;
  for (auto _ : state) {
    pass.Import(erasefx::obs::kSceneA, a.data(), step);
    pass.Import(erasefx::obs::kSceneB, b.data(), step);
    pass.Render(*transition, format, erasefx::obs::FrameStep{false, t});
    pass.Export(out.data(), step);
    t = t >= 1 ? 0 : t + 1.0 / 30;  // a second's frames, over and over
    benchmark::DoNotOptimize(out.data());
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (const auto& transition : Library().transitions())
    for (const RenderFormat format :
         {RenderFormat::kPacked, RenderFormat::kPlanar}) {
      const bool present = format == RenderFormat::kPacked
                               ? transition.packed != nullptr
                               : transition.planar != nullptr;
      if (!present) continue;
      const std::string name =
          "ObsFramePass/" + transition.name +
          (format == RenderFormat::kPacked ? "/packed" : "/planar");
      benchmark::RegisterBenchmark(name.c_str(), FramePass, &transition, format)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
