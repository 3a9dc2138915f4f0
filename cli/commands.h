// The four commands of erasefx. Each returns normally on success and throws
// Failure or UsageError with the one line to show otherwise.
#pragma once

#include <optional>
#include <string>

#include "cli/picture.h"

namespace erasefx::cli {

struct CommonOptions {
  std::string plugin;  // empty: the library installed beside the command
  bool quiet = false;
  int threads = 0;     // 0: every core
};

struct ListOptions {
  bool json = false;
};

struct RenderOptions {
  std::string transition;
  std::string from;
  std::string to;
  std::string out;
  std::optional<double> at;
  int frames = 0;
  RenderFormat format = RenderFormat::kPlanar;
};

struct SpliceOptions {
  std::string first;
  std::string second;
  std::string transition;
  int overlap = 0;
  std::string out;
  RenderFormat format = RenderFormat::kPlanar;
};

struct DemoOptions {
  std::string out = "erasefx-demo.png";
};

void RunList(const CommonOptions& common, const ListOptions& options);
void RunRender(const CommonOptions& common, const RenderOptions& options);
void RunSplice(const CommonOptions& common, const SpliceOptions& options);
void RunDemo(const CommonOptions& common, const DemoOptions& options);

}  // namespace erasefx::cli
