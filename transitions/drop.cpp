// Drop. Strip i (i = 0 at the top) covers picture rows i*b to i*b + b - 1 and
// falls by d(i) = c - (N - 1 - i) * b rows: the bottom strip by the whole fall
// count c, each strip above it b rows later. The output starts as "to"; each
// strip's rows that are still inside the picture are then copied as one block
// per plane. The planar renderer uses 32-row strips and the eased curve, the
// packed one H * 32 / 360-row strips and the linear fraction.
#include "transitions/drop.h"

#include <algorithm>
#include <cstring>

#include "frame/counts.h"
#include "frame/packed.h"
#include "frame/planar.h"
#include "frame/progress.h"

namespace erasefx {
namespace {

constexpr int32_t kPlanarStripRows = 32;

// The strips of one call. The fall count is clamped to 0..2H: at or below 0
// every strip stands in place, and from 2H - 1 on even the top strip has
// fallen out, so the picture is the same and the offsets stay in range.
struct DropStrips {
  int32_t height = 0;
  int32_t stripRows = 0;   // b
  int32_t stripCount = 0;  // N
  int32_t fall = 0;        // c

  static DropStrips Make(int32_t height, int32_t stripRows, double fall) {
    DropStrips strips;
    strips.height = height;
    strips.stripRows = stripRows;
    strips.stripCount = (height - 1 + stripRows) / stripRows;
    strips.fall = ClampInt(ToCount(fall), 0, 2 * height);
    return strips;
  }

  int32_t FirstRow(int32_t strip) const { return strip * stripRows; }
  int32_t EndRow(int32_t strip) const {
    return std::min(height, FirstRow(strip) + stripRows);
  }
  // How far the strip has fallen; 0 while it has not started.
  int32_t Offset(int32_t strip) const {
    return std::max(0, fall - (stripCount - 1 - strip) * stripRows);
  }
  // Rows of the strip, from its top, that still land inside the picture.
  int32_t VisibleRows(int32_t strip) const {
    return std::min(EndRow(strip), height - Offset(strip)) - FirstRow(strip);
  }
};

// Planar: 32-row strips, the eased fall.
DropStrips PlanarStrips(int32_t height, const TransParams& params) {
  return DropStrips::Make(
      height, kPlanarStripRows,
      static_cast<double>(2 * height) * EasedPosition(params) / params.duration);
}

// Packed: strips of H * 32 / 360 rows (at least 1), the linear fall.
DropStrips PackedStrips(int32_t height, const TransParams& params) {
  const int32_t stripRows =
      std::max(1, TruncToInt32(static_cast<double>(height * 32) / 360.0));
  return DropStrips::Make(
      height, stripRows,
      static_cast<double>(2 * height) * params.position / params.duration);
}

// `count` plane rows, padding included, from source row `first` to output
// row `first + shift`, as one block.
void CopyPlaneRows(const Plane<uint8_t>& out, const Plane<const uint8_t>& source,
                   int32_t first, int32_t count, int32_t shift) {
  if (count <= 0) return;
  std::memcpy(out.Row(first + shift), source.Row(first),
              static_cast<size_t>(out.stride) * static_cast<size_t>(count));
}

// Source rows [first, first + count) move down by `shift` rows. Chroma moves
// only with even source rows p, to chroma row (p + shift) / 2, which is
// p / 2 + shift / 2: the chroma rows of the run move as one block too.
void DropPlanarRows(const PlanarFrames& frames, int32_t first, int32_t count,
                    int32_t shift) {
  CopyPlaneRows(frames.outY, frames.fromY, first, count, shift);
  const int32_t firstChroma = (first + 1) / 2;
  const int32_t chromaRows = (first + count - 1) / 2 - firstChroma + 1;
  CopyPlaneRows(frames.outU, frames.fromU, firstChroma, chromaRows, shift / 2);
  CopyPlaneRows(frames.outV, frames.fromV, firstChroma, chromaRows, shift / 2);
}

}  // namespace
}  // namespace erasefx

using namespace erasefx;

void TrDropYUV(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
               const TransParams* params) {
  PlanarFrames frames;
  if (!OpenPlanar(out, from, to, &frames)) return;
  const DropStrips strips = PlanarStrips(frames.height, *params);

  CopyPlaneRows(frames.outY, frames.toY, 0, frames.height, 0);
  CopyPlaneRows(frames.outU, frames.toU, 0, frames.chromaHeight, 0);
  CopyPlaneRows(frames.outV, frames.toV, 0, frames.chromaHeight, 0);
  for (int32_t strip = 0; strip < strips.stripCount; ++strip) {
    const int32_t rows = strips.VisibleRows(strip);
    if (rows <= 0) continue;
    DropPlanarRows(frames, strips.FirstRow(strip), rows, strips.Offset(strip));
  }
}

void TrDropRGB(ImageHandle out, ImageHandle from, ImageHandle to,
               const TransParams* params) {
  PackedImages images;
  if (!OpenPacked(out, from, to, &images)) return;
  const DropStrips strips = PackedStrips(images.height, *params);

  std::memcpy(images.out, images.to, images.ImageBytes());
  for (int32_t strip = 0; strip < strips.stripCount; ++strip) {
    const int32_t rows = strips.VisibleRows(strip);
    if (rows <= 0) continue;
    // Picture rows run bottom-up in memory: the strip's visible rows end at
    // memory row H - first, and they land `offset` memory rows lower.
    const int32_t sourceRow = images.height - strips.FirstRow(strip) - rows;
    std::memcpy(images.OutRow(sourceRow - strips.Offset(strip)),
                images.FromRow(sourceRow),
                images.rowSize * static_cast<size_t>(rows));
  }
}
