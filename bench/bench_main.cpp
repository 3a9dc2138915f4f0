// erasefx_bench: times every renderer the plug-in's table offers, called
// through the record's pointer exactly as a host calls it, against the
// memory-traffic floor of the same format and geometry, measured in the
// same run.
//
//   erasefx_bench [--plugin=PATH] [benchmark flags]
//
// Case names:
//   baseline/2r1w/<format>/<geometry>      read two frames, write one
//   baseline/copy/<format>/<geometry>      memcpy of one frame
//   <path>/<transition>/<format>/<geometry>/<position>
//   <path>-serial/...                      parallel path held to one thread
// where <path> is the way the host reaches the renderer ("table" for the
// plug-in's own records) and <position> is the fraction of the duration.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#if defined(ERASEFX_FREI0R_DIR)
extern "C" {
#include <frei0r.h>
}
#endif

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <opencv2/core/utility.hpp>
#include <string>
#include <thread>
#include <vector>

#include "bench/baseline.h"
#include "bench/pictures.h"
#include "bench/plugin_loader.h"
#include "bench/ratio_reporter.h"
#include "interface/image_proc.h"
#include "transitions/traits.h"

namespace erasefx::bench {
namespace {

constexpr Geometry kGeometries[] = {{720, 576}, {1920, 1080}, {3840, 2160}};
constexpr double kDuration = 40.0;
constexpr double kFractions[] = {0.25, 0.5, 0.75};
constexpr double kBaselineMinSeconds = 0.25;
constexpr PixelFormat kFormats[] = {PixelFormat::kPlanar, PixelFormat::kPacked};

// The packed renderers that spread their pixels over the parallel loop's
// worker threads; each also gets a case on one thread for its speed-up.
bool HasParallelPath(const std::string& transition, PixelFormat format) {
  // CrossZoom's planar renderer spreads the bands of a large picture over
  // the workers too.
  if (format != PixelFormat::kPacked) return transition == "CrossZoom";
  for (const TransitionTraits& traits : kTransitionTraits) {
    if (transition == traits.name) return traits.parallelPacked;
  }
  return false;
}

int defaultParallelThreads = 1;

// ---------------------------------------------------------------------------
// Host paths: the ways a host reaches the renderers. Every path adds one
// family of cases, "<path>/<transition>/<format>/<geometry>/<position>", on
// the same frames and positions, with the same baselines and ratios.

// Draws one output frame on `frames` at `params`.
using DrawFrame =
    std::function<void(const FrameSet& frames, const TransParams& params)>;
// The drawer of one renderer of `record`, or an empty function when the
// path does not offer that renderer (then the case is skipped).
using MakeDrawer = DrawFrame (*)(const TransInfo& record, PixelFormat format);

struct HostPath {
  const char* name;
  MakeDrawer makeDrawer;
};

// The plug-in's own records: the renderer pointer called directly.
DrawFrame DrawThroughTable(const TransInfo& record, PixelFormat format) {
  if (format == PixelFormat::kPlanar) {
    const YuvRenderFn render = record.yuvEntry;
    if (render == nullptr) return {};
    return [render](const FrameSet& frames, const TransParams& params) {
      render(frames.planarOut(), frames.planarFrom(), frames.planarTo(), &params);
    };
  }
  const RgbRenderFn render = record.rgbEntry;
  if (render == nullptr) return {};
  return [render](const FrameSet& frames, const TransParams& params) {
    render(frames.packedOut(), frames.packedFrom(), frames.packedTo(), &params);
  };
}

#if defined(ERASEFX_FREI0R_DIR)
// The frei0r plugin of a record, driven as an editor drives it: one instance
// per frame size, progress set, update2 on top-row-first frames (here the
// packed images' own pixels; their content does not change the work). The
// adapter's cost is its two upright-to-bottom-up copies and one back. A few
// records show it, next to their "table" cases.
struct Frei0rPlugin {
  void* library = nullptr;
  int (*init)() = nullptr;
  f0r_instance_t (*construct)(unsigned, unsigned) = nullptr;
  void (*setParam)(f0r_instance_t, f0r_param_t, int) = nullptr;
  void (*update2)(f0r_instance_t, double, const uint32_t*, const uint32_t*,
                  const uint32_t*, uint32_t*) = nullptr;
  f0r_instance_t instance = nullptr;
  int32_t width = 0, height = 0;
};

std::string Frei0rFileName(const std::string& transition) {
  std::string name = "erasefx_";
  for (char c : transition)
    name.push_back(c == ' ' ? '_' : static_cast<char>(std::tolower(c)));
  return std::string(ERASEFX_FREI0R_DIR) + "/" + name + ".so";
}

DrawFrame DrawThroughFrei0r(const TransInfo& record, PixelFormat format) {
  const std::string transition = RecordName(record);
  if (format != PixelFormat::kPacked || record.rgbEntry == nullptr) return {};
  if (transition != "Erase" && transition != "Push" && transition != "Linear Wipe")
    return {};
  auto plugin = std::make_shared<Frei0rPlugin>();
  plugin->library =
      dlopen(Frei0rFileName(transition).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (plugin->library == nullptr) return {};
  plugin->init = reinterpret_cast<int (*)()>(dlsym(plugin->library, "f0r_init"));
  plugin->construct = reinterpret_cast<f0r_instance_t (*)(unsigned, unsigned)>(
      dlsym(plugin->library, "f0r_construct"));
  plugin->setParam = reinterpret_cast<void (*)(f0r_instance_t, f0r_param_t, int)>(
      dlsym(plugin->library, "f0r_set_param_value"));
  plugin->update2 = reinterpret_cast<decltype(plugin->update2)>(
      dlsym(plugin->library, "f0r_update2"));
  if (!plugin->init || !plugin->construct || !plugin->setParam || !plugin->update2 ||
      plugin->init() != 1) {
    return {};
  }
  return [plugin](const FrameSet& frames, const TransParams& params) {
    const Geometry geometry = frames.geometry();
    if (plugin->instance == nullptr || plugin->width != geometry.width ||
        plugin->height != geometry.height) {
      // (the previous size's instance is dropped with the process)
      plugin->instance = plugin->construct(static_cast<unsigned>(geometry.width),
                                           static_cast<unsigned>(geometry.height));
      plugin->width = geometry.width;
      plugin->height = geometry.height;
    }
    double progress = params.position / params.duration;
    plugin->setParam(plugin->instance, &progress, 0);
    plugin->update2(
        plugin->instance, 0.0,
        reinterpret_cast<const uint32_t*>(ImageGetBits(frames.packedFrom())),
        reinterpret_cast<const uint32_t*>(ImageGetBits(frames.packedTo())), nullptr,
        reinterpret_cast<uint32_t*>(ImageGetBits(frames.packedOut())));
  };
}
#endif

const HostPath kHostPaths[] = {
    {"table", &DrawThroughTable},
#if defined(ERASEFX_FREI0R_DIR)
    {"frei0r", &DrawThroughFrei0r},
#endif
};

// ---------------------------------------------------------------------------
// Cases.

void TimeTwoReadsOneWrite(benchmark::State& state, PixelFormat format,
                          Geometry geometry) {
  FrameSet& frames = SharedFrames(format, geometry);
  for (auto _ : state) {
    for (int piece = 0; piece < frames.PieceCount(); ++piece) {
      const FrameSet::Piece out = frames.PieceOf(0, piece);
      ReadTwoWriteOne(out.bytes, frames.PieceOf(1, piece).bytes,
                      frames.PieceOf(2, piece).bytes, out.size);
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 3 *
                          static_cast<int64_t>(frames.FrameBytes()));
}

void TimeCopy(benchmark::State& state, PixelFormat format, Geometry geometry) {
  FrameSet& frames = SharedFrames(format, geometry);
  for (auto _ : state) {
    for (int piece = 0; piece < frames.PieceCount(); ++piece) {
      const FrameSet::Piece out = frames.PieceOf(0, piece);
      CopyOne(out.bytes, frames.PieceOf(1, piece).bytes, out.size);
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 2 *
                          static_cast<int64_t>(frames.FrameBytes()));
}

// Bytes per second of a renderer count the traffic of the two-reads-one-
// write floor (three frame sizes per frame), so they compare directly with
// the baseline's figure.
void TimeRenderer(benchmark::State& state, const DrawFrame& draw, PixelFormat format,
                  Geometry geometry, double position, bool serial) {
  FrameSet& frames = SharedFrames(format, geometry);
  TransParams params{};
  params.duration = kDuration;
  params.position = position;
  if (serial) cv::setNumThreads(1);  // parallel_for_ then runs on the caller
  for (auto _ : state) {
    draw(frames, params);
    benchmark::ClobberMemory();
  }
  if (serial) cv::setNumThreads(defaultParallelThreads);
  state.SetBytesProcessed(state.iterations() * 3 *
                          static_cast<int64_t>(frames.FrameBytes()));
}

benchmark::internal::Benchmark* Register(
    const std::string& name, CaseInfo info,
    std::function<void(benchmark::State&)> body) {
  CaseRegistry()[name] = std::move(info);
  return benchmark::RegisterBenchmark(name.c_str(),
                                      [body](benchmark::State& state) {
                                        body(state);
                                      })
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond)
      // With repetitions, the fastest one: interference on a busy machine
      // only ever adds time, so the minimum is the steadiest figure.
      ->ComputeStatistics("min", [](const std::vector<double>& values) {
        return values.empty() ? 0.0
                              : *std::min_element(values.begin(), values.end());
      });
}

std::string FractionName(double fraction) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2f", fraction);
  return text;
}

void RegisterBaselines(Geometry geometry) {
  for (PixelFormat format : kFormats) {
    const std::string key = std::string(FormatName(format)) + "/" + geometry.Name();
    const double pixels = static_cast<double>(geometry.Pixels());
    // Every ratio of the geometry divides by these figures, so they are
    // measured longer than a single renderer case, whatever the run's
    // minimum time.
    Register("baseline/2r1w/" + key,
             {CaseKind::kBaselineTwoReadsOneWrite, key, "", pixels},
             [=](benchmark::State& state) {
               TimeTwoReadsOneWrite(state, format, geometry);
             })
        ->MinTime(kBaselineMinSeconds);
    Register("baseline/copy/" + key, {CaseKind::kBaselineCopy, key, "", pixels},
             [=](benchmark::State& state) { TimeCopy(state, format, geometry); })
        ->MinTime(kBaselineMinSeconds);
  }
}

struct RegisteredRenderers {
  std::vector<std::string> present;
  std::vector<std::string> missing;  // the table leaves these empty
};

// Registers every renderer of every path at `geometry`.
RegisteredRenderers RegisterRenderers(const LoadedPlugin& plugin,
                                      Geometry geometry) {
  RegisteredRenderers renderers;
  const int32_t count = plugin.getTransCount();
  for (const HostPath& path : kHostPaths) {
    for (int32_t index = 0; index < count; ++index) {
      const TransInfo* record = plugin.getTransInfo(index);
      if (record == nullptr) continue;
      const std::string transition = RecordName(*record);
      for (PixelFormat format : kFormats) {
        const DrawFrame draw = path.makeDrawer(*record, format);
        const std::string what = transition + "/" + FormatName(format);
        if (!draw) {
          // Only the table's own records count as missing; an adapter
          // path offers what it chooses to show.
          if (std::strcmp(path.name, "table") == 0) {
            renderers.missing.push_back(std::string(path.name) + "/" + what);
          }
          continue;
        }
        renderers.present.push_back(std::string(path.name) + "/" + what);
        const std::string key =
            std::string(FormatName(format)) + "/" + geometry.Name();
        for (double fraction : kFractions) {
          const std::string tail =
              what + "/" + geometry.Name() + "/" + FractionName(fraction);
          const std::string pairKey = std::string(path.name) + "/" + tail;
          const double position = fraction * kDuration;
          const double pixels = static_cast<double>(geometry.Pixels());
          if (HasParallelPath(transition, format)) {
            Register(std::string(path.name) + "-serial/" + tail,
                     {CaseKind::kRendererSerial, key, pairKey, pixels},
                     [=](benchmark::State& state) {
                       TimeRenderer(state, draw, format, geometry, position, true);
                     });
          }
          Register(pairKey, {CaseKind::kRenderer, key, pairKey, pixels},
                   [=](benchmark::State& state) {
                     TimeRenderer(state, draw, format, geometry, position, false);
                   });
        }
      }
    }
  }
  return renderers;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names)
    joined += (joined.empty() ? "" : ", ") + name;
  return joined;
}

// The parallel loop's back end, as OpenCV's build information names it.
std::string ParallelFramework() {
  const std::string info = cv::getBuildInformation();
  const std::string label = "Parallel framework:";
  const size_t start = info.find(label);
  if (start == std::string::npos) return "unknown";
  const size_t valueStart = info.find_first_not_of(' ', start + label.size());
  return info.substr(valueStart, info.find('\n', valueStart) - valueStart);
}

// Takes --plugin=PATH out of the arguments, leaving the rest to the
// benchmark library.
std::string TakePluginFlag(int* argc, char** argv) {
  std::string path;
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    if (std::strncmp(argv[i], "--plugin=", 9) == 0) {
      path = argv[i] + 9;
    } else {
      argv[kept++] = argv[i];
    }
  }
  *argc = kept;
  return path;
}

// The value of --name=VALUE among the arguments, or "".
std::string FlagValue(int argc, char** argv, const char* name) {
  const std::string prefix = std::string("--") + name + "=";
  std::string value;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0)
      value = argv[i] + prefix.size();
  }
  return value;
}

std::unique_ptr<benchmark::BenchmarkReporter> FileReporter(
    const std::string& format) {
  if (format == "console")
    return std::make_unique<RatioReporter<benchmark::ConsoleReporter>>(
        benchmark::ConsoleReporter::OO_Tabular);
  return std::make_unique<RatioReporter<benchmark::JSONReporter>>();
}

int Main(int argc, char** argv) {
  const std::string pluginPath = PluginPath(TakePluginFlag(&argc, argv).c_str());
  // Read before Initialize, which takes the benchmark flags out of argv.
  const bool writesFile = !FlagValue(argc, argv, "benchmark_out").empty();
  const std::string fileFormat = FlagValue(argc, argv, "benchmark_out_format");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  LoadedPlugin plugin;
  std::string error;
  if (!LoadPlugin(pluginPath, &plugin, &error)) {
    std::fprintf(stderr, "erasefx_bench: %s\n", error.c_str());
    return 1;
  }

  defaultParallelThreads = cv::getNumThreads();
  SetParallelThreads(defaultParallelThreads);

  RegisteredRenderers renderers;
  for (Geometry geometry : kGeometries) {
    RegisterBaselines(geometry);
    renderers = RegisterRenderers(plugin, geometry);
  }
  const std::vector<std::string>& missing = renderers.missing;

  benchmark::AddCustomContext("plugin", pluginPath);
  benchmark::AddCustomContext("cores",
                              std::to_string(std::thread::hardware_concurrency()));
  benchmark::AddCustomContext("parallel_threads",
                              std::to_string(defaultParallelThreads));
  benchmark::AddCustomContext("parallel_framework", ParallelFramework());
  benchmark::AddCustomContext("renderers_present",
                              std::to_string(renderers.present.size()));
  benchmark::AddCustomContext("renderers_missing", Joined(missing));
  if (!missing.empty()) {
    std::fprintf(stderr,
                 "erasefx_bench: %zu renderers not in the table, skipped: %s\n",
                 missing.size(), Joined(missing).c_str());
  }

  RatioReporter<benchmark::ConsoleReporter> display(
      isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                            : benchmark::ConsoleReporter::OO_Tabular);
  if (writesFile) {
    const std::unique_ptr<benchmark::BenchmarkReporter> file =
        FileReporter(fileFormat);
    benchmark::RunSpecifiedBenchmarks(&display, file.get());
  } else {
    benchmark::RunSpecifiedBenchmarks(&display);
  }
  benchmark::Shutdown();
  return 0;
}

}  // namespace
}  // namespace erasefx::bench

int main(int argc, char** argv) { return erasefx::bench::Main(argc, argv); }
