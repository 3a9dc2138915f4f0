/*
 * Writes the demo's images to disk: either the two source pictures as PNG files in a folder, or
 * one contact sheet drawn with a loaded plugin. RunDemo chooses by whether a pictures folder was
 * given, and that branch returns before a plugin is loaded. Both branches finish alike: a Picture
 * goes to a FrameSink through Open, Write and Commit in that order, and the line on standard
 * output comes after the commit.
 */
#include "cli/commands.h"

#include <cstdio>

#include <opencv2/core.hpp>

#include "cli/demo.h"
#include "cli/drawing_plan.h"
#include "cli/frame_sink.h"
#include "cli/output_check.h"
#include "host_layer/errors.h"
#include "host_layer/plugin_host.h"

namespace erasefx::cli {
using namespace erasefx::hosting;  // the host library the command is built on
namespace {

// "1280x720" as a size of at least 1 x 1 and at most 16384 x 16384.
cv::Size PictureSize(const std::string& text) {
  int width = 0, height = 0;
  char end = 0;
  // The trailing %c catches leftovers: "1280x720" converts two values and goes on to the range
  // test, "1280x720p" converts three and is refused, and "1280" converts only one.
  if (std::sscanf(text.c_str(), "%dx%d%c", &width, &height, &end) != 2 ||
      width < 1 || height < 1 || width > 16384 || height > 16384)
    throw UsageError("--size needs WIDTHxHEIGHT from 1x1 to 16384x16384, not " +
                     text);
  return {width, height};
}

void WriteDemoPictures(const DemoOptions& options) {
  const cv::Size size = PictureSize(options.size);
  const std::pair<const char*, cv::Mat> pictures[] = {
      {"from.png", DemoFromPicture(size.width, size.height)},
      {"to.png", DemoToPicture(size.width, size.height)}};
  for (const auto& [name, bgr] : pictures) {
    const std::string path = options.pictures + "/" + name;
    Picture picture;
    picture.bgr = bgr;
    auto sink = FrameSink::Open(path, Y4mStream{});
    sink->Write(picture);
    sink->Commit();
    std::printf("wrote %s (%dx%d)\n", path.c_str(), size.width, size.height);
  }
}

}  // namespace

void RunDemo(const CommonOptions& common, const DemoOptions& options) {
  if (!options.pictures.empty()) {
    WriteDemoPictures(options);
    return;
  }
  CheckOutputKind(OutputRequest::Demo(), options.out);
  const PluginLibrary plugin = LoadPlugin(common);
  // Wind and CrossZoom draw from this thread's generator only, in the same
  // order every run.
  cv::setNumThreads(1);
  const cv::Mat sheet = DrawContactSheet(plugin);
  Picture picture;
  picture.bgr = sheet;
  auto sink = FrameSink::Open(options.out, Y4mStream{});
  sink->Write(picture);
  sink->Commit();
  std::printf("wrote %s (%dx%d contact sheet of %zu transitions)\n",
              options.out.c_str(), sheet.cols, sheet.rows,
              plugin.transitions().size());
}

}  // namespace erasefx::cli
