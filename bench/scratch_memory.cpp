// The memory a planar renderer takes beyond its frames, per pixel: the
// process's peak resident memory just before one call (the three frames
// made and every page of them touched) and just after it. The renderer's
// scratch is taken and freed within the call, so the growth of the peak is
// the most it held at once.
//
//   erasefx_scratch_memory [--plugin=PATH] [NAME [WIDTH HEIGHT]]
//
// NAME defaults to CrossZoom, the size to 4096 x 4096. Prints one line:
// the name, the size, the bytes of scratch and the bytes a pixel.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/pictures.h"
#include "bench/plugin_loader.h"

namespace erasefx::bench {
namespace {

long PeakResidentKib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;  // KiB on Linux
}

std::string TakePluginFlag(int* argc, char** argv) {
  std::string path;
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    if (std::strncmp(argv[i], "--plugin=", 9) == 0) path = argv[i] + 9;
    else argv[kept++] = argv[i];
  }
  *argc = kept;
  return path;
}

const TransInfo* FindRecord(const LoadedPlugin& plugin, const std::string& name) {
  for (int32_t i = 0; i < plugin.getTransCount(); ++i) {
    const TransInfo* record = plugin.getTransInfo(i);
    if (record != nullptr && RecordName(*record) == name) return record;
  }
  return nullptr;
}

int Run(int argc, char** argv) {
  const std::string pluginPath = PluginPath(TakePluginFlag(&argc, argv).c_str());
  const std::string name = argc > 1 ? argv[1] : "CrossZoom";
  const Geometry geometry{argc > 3 ? std::atoi(argv[2]) : 4096,
                          argc > 3 ? std::atoi(argv[3]) : 4096};
  LoadedPlugin plugin;
  std::string error;
  if (!LoadPlugin(pluginPath, &plugin, &error)) {
    std::fprintf(stderr, "erasefx_scratch_memory: %s\n", error.c_str());
    return 1;
  }
  const TransInfo* record = FindRecord(plugin, name);
  if (record == nullptr || record->yuvEntry == nullptr) {
    std::fprintf(stderr, "erasefx_scratch_memory: no planar renderer \"%s\"\n",
                 name.c_str());
    return 1;
  }
  FrameSet frames(PixelFormat::kPlanar, geometry);
  for (int piece = 0; piece < frames.PieceCount(); ++piece) {
    const FrameSet::Piece out = frames.PieceOf(0, piece);
    std::memset(out.bytes, 0, out.size);  // the output's pages, touched
  }
  TransParams params{};
  params.duration = 40;
  params.position = 20;  // halfway, where CrossZoom's blur is longest
  const long before = PeakResidentKib();
  record->yuvEntry(frames.planarOut(), frames.planarFrom(), frames.planarTo(),
                   &params);
  const long after = PeakResidentKib();
  const double scratch = double(after - before) * 1024.0;
  std::printf("%s planar %dx%d: %.0f MB of scratch, %.2f bytes a pixel\n",
              name.c_str(), geometry.width, geometry.height, scratch / 1e6,
              scratch / double(geometry.Pixels()));
  return 0;
}

}  // namespace
}  // namespace erasefx::bench

int main(int argc, char** argv) { return erasefx::bench::Run(argc, argv); }
