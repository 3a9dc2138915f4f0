#include "cli/commands.h"

#include <cstdio>
#include <deque>
#include <thread>

#include "cli/demo.h"
#include "cli/errors.h"
#include "cli/media.h"
#include "cli/pipeline.h"
#include "cli/plugin_host.h"
#include "cli/progress.h"

namespace erasefx::cli {
namespace {

std::string SizeText(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

int WorkerCount(const CommonOptions& common) {
  if (common.threads > 0) return common.threads;
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? static_cast<int>(cores) : 1;
}

PluginLibrary LoadPlugin(const CommonOptions& common) {
  return PluginLibrary(common.plugin.empty() ? DefaultPluginPath() : common.plugin);
}

void RequireSameSize(const FrameSource& a, const FrameSource& b) {
  const Y4mStream& sa = a.stream();
  const Y4mStream& sb = b.stream();
  if (sa.width != sb.width || sa.height != sb.height)
    throw Failure("the inputs differ in size: " + a.name() + " is " + SizeText(sa.width, sa.height) +
                  ", " + b.name() + " is " + SizeText(sb.width, sb.height));
}

// The clip header for what we write: the rate and aspect of the first input
// that is a clip.
Y4mStream OutputStream(const FrameSource& a, const FrameSource& b) {
  if (a.IsClip()) return a.stream();
  if (b.IsClip()) return b.stream();
  return a.stream();
}

std::string JsonString(const std::string& text) {
  std::string quoted = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof(escape), "\\u%04x", c);
      quoted += escape;
    } else {
      quoted += static_cast<char>(c);
    }
  }
  return quoted + "\"";
}

// One frame of multi-frame work: either a frame passed through untouched or
// one to draw from two inputs.
struct FrameJob {
  bool draw = false;
  Picture from;
  Picture to;
  double position = 0;
  Picture result;
};

}  // namespace

void RunList(const CommonOptions& common, const ListOptions& options) {
  const PluginLibrary plugin = LoadPlugin(common);
  const auto yesNo = [](bool available) { return available ? "yes" : "no"; };
  if (options.json) {
    std::printf("{\n  \"plugin\": %s,\n  \"category\": %s,\n  \"transitions\": [",
                JsonString(plugin.path()).c_str(), JsonString(plugin.category()).c_str());
    const char* separator = "\n";
    for (const Transition& t : plugin.transitions()) {
      std::printf("%s    {\"index\": %d, \"name\": %s, \"identifier\": %s, \"planar\": %s, "
                  "\"packed\": %s}",
                  separator, t.index, JsonString(t.name).c_str(), JsonString(t.identifier).c_str(),
                  t.planar ? "true" : "false", t.packed ? "true" : "false");
      separator = ",\n";
    }
    std::printf("\n  ]\n}\n");
    return;
  }
  std::printf("%s: category \"%s\", %zu transitions\n", plugin.path().c_str(),
              plugin.category().c_str(), plugin.transitions().size());
  std::printf("%-5s  %-16s  %-36s  %-6s  %-6s\n", "index", "name", "identifier", "planar", "packed");
  for (const Transition& t : plugin.transitions())
    std::printf("%5d  %-16s  %-36s  %-6s  %-6s\n", t.index, t.name.c_str(), t.identifier.c_str(),
                yesNo(t.planar != nullptr), yesNo(t.packed != nullptr));
}

void RunRender(const CommonOptions& common, const RenderOptions& options) {
  if (options.at.has_value() == (options.frames != 0))
    throw UsageError("render needs exactly one of --at FRACTION and --frames N");
  if (!options.at && FrameSink::IsSingleStill(options.out))
    throw UsageError("--frames " + std::to_string(options.frames) + " needs a numbered-file pattern "
                     "(frame-%04d.png) or a clip (.y4m) for -o, not the single picture " + options.out);
  if (options.from == "-" && options.to == "-")
    throw UsageError("only one input can be standard input");
  if (options.out.find('%') != std::string::npos && IsStillName(options.out))
    FrameSink::CheckPattern(options.out);

  const PluginLibrary plugin = LoadPlugin(common);
  const Transition& transition = plugin.Find(options.transition);
  RequireRenderer(transition, options.format);

  auto from = FrameSource::Open(options.from);
  auto to = FrameSource::Open(options.to);
  RequireSameSize(*from, *to);
  auto sink = FrameSink::Open(options.out, OutputStream(*from, *to));

  const int frames = options.at ? 1 : options.frames;
  int read = 0;
  const auto readInputs = [&](FrameJob& job) {
    if (read == frames) return false;
    for (auto [source, picture] : {std::pair{from.get(), &job.from}, std::pair{to.get(), &job.to}})
      if (!source->Next(*picture))
        throw Failure(source->name() + " has only " + std::to_string(read) + " frames; " +
                      std::to_string(frames) + " are needed");
    job.draw = true;
    job.position = options.at ? *options.at : read;
    ++read;
    return true;
  };
  const double duration = options.at ? 1.0 : frames - 1;

  if (options.at) {
    FrameJob job;
    readInputs(job);
    sink->Write(RenderFrame(transition, options.format, job.from, job.to, job.position, duration));
    sink->Commit();
    return;
  }
  ProgressBar progress(frames, common.quiet);
  OrderedPipeline<FrameJob>::Run(
      WorkerCount(common), readInputs,
      [&](FrameJob& job) {
        job.result = RenderFrame(transition, options.format, job.from, job.to, job.position, duration);
        job.from = job.to = Picture{};
      },
      [&](FrameJob& job) {
        sink->Write(job.result);
        progress.Advance();
      });
  sink->Commit();
  progress.Finish();
}

void RunSplice(const CommonOptions& common, const SpliceOptions& options) {
  if (options.overlap < 2) throw UsageError("--overlap must be at least 2 frames");
  if (options.first == "-" && options.second == "-")
    throw UsageError("only one input can be standard input");
  const PluginLibrary plugin = LoadPlugin(common);
  const Transition& transition = plugin.Find(options.transition);
  RequireRenderer(transition, options.format);

  auto first = FrameSource::Open(options.first);
  auto second = FrameSource::Open(options.second);
  for (const FrameSource* source : {first.get(), second.get()})
    if (!source->IsClip()) throw UsageError("splice joins two clips; " + source->name() + " is a still picture");
  RequireSameSize(*first, *second);

  const size_t overlap = static_cast<size_t>(options.overlap);
  const auto tooShort = [&](const FrameSource& source, size_t frames) {
    return Failure(source.name() + " has " + std::to_string(frames) + " frames, fewer than the overlap of " +
                   std::to_string(overlap));
  };
  // The first frames of the second clip are read before anything is written,
  // so a clip shorter than the overlap never leaves a partial output, even on
  // standard output.
  std::vector<Picture> head(overlap);
  for (size_t i = 0; i < overlap; ++i)
    if (!second->Next(head[i])) throw tooShort(*second, i);

  auto sink = FrameSink::Open(options.out, first->stream());
  std::deque<Picture> tail;  // the first clip's frames not yet passed on
  enum class Phase { kFirst, kTransition, kSecond } phase = Phase::kFirst;
  size_t step = 0;
  const auto next = [&](FrameJob& job) -> bool {
    if (phase == Phase::kFirst) {
      while (tail.size() <= overlap) {
        Picture picture;
        if (!first->Next(picture)) break;
        tail.push_back(std::move(picture));
      }
      if (tail.size() > overlap) {
        job.result = std::move(tail.front());
        tail.pop_front();
        return true;
      }
      if (tail.size() < overlap) throw tooShort(*first, tail.size());
      phase = Phase::kTransition;
    }
    if (phase == Phase::kTransition) {
      job.draw = true;
      job.from = std::move(tail[step]);
      job.to = std::move(head[step]);
      job.position = static_cast<double>(step);
      if (++step == overlap) phase = Phase::kSecond;
      return true;
    }
    return second->Next(job.result);
  };
  const double duration = static_cast<double>(overlap - 1);
  ProgressBar progress(0, common.quiet);
  OrderedPipeline<FrameJob>::Run(
      WorkerCount(common), next,
      [&](FrameJob& job) {
        if (!job.draw) return;
        job.result = RenderFrame(transition, options.format, job.from, job.to, job.position, duration);
        job.from = job.to = Picture{};
      },
      [&](FrameJob& job) {
        sink->Write(job.result);
        progress.Advance();
      });
  sink->Commit();
  progress.Finish();
}

void RunDemo(const CommonOptions& common, const DemoOptions& options) {
  if (!FrameSink::IsSingleStill(options.out))
    throw UsageError("the demo writes one picture (like erasefx-demo.png), not " + options.out);
  const PluginLibrary plugin = LoadPlugin(common);
  const cv::Mat sheet = DrawContactSheet(plugin);
  Picture picture;
  picture.bgr = sheet;
  auto sink = FrameSink::Open(options.out, Y4mStream{});
  sink->Write(picture);
  sink->Commit();
  std::printf("wrote %s (%dx%d contact sheet of %zu transitions)\n", options.out.c_str(), sheet.cols,
              sheet.rows, plugin.transitions().size());
}

}  // namespace erasefx::cli
