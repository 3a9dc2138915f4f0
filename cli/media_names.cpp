/*
 * Tells a still picture by its name alone: the lower-cased extension is looked up in a fixed
 * table, so "A.PNG" and "frame-%04d.png" both match.
 */
#include "cli/media_names.h"

#include "cli/output_file.h"

namespace erasefx::cli {
namespace {

const char* const kStillExtensions[] = {".png", ".jpg",  ".jpeg", ".bmp",
                                        ".tif", ".tiff", ".webp", ".ppm",
                                        ".pgm", ".pnm",  ".jp2"};

}  // namespace

bool IsStillName(const std::string& path) {
  const std::string extension = LowerExtension(path);
  for (const char* still : kStillExtensions)
    if (extension == still) return true;
  return false;
}

}  // namespace erasefx::cli
