// Drop. Strip i (i = 0 at the top) covers picture rows i*b to i*b + b - 1 and
// falls by d(i) = c - (N - 1 - i) * b rows: the bottom strip by the whole fall
// count c, each strip above it b rows later. Each strip's rows that are still
// inside the picture are copied as one block per plane, and the rows no strip
// covers show "to". The planar renderer uses 32-row strips and the eased
// curve, the packed one H * 32 / 360-row strips and the linear fraction.
//
// Its plain reading, pixel by pixel: tests/reference/drop_reference.cpp.
#include "transitions/drop.h"

#include <algorithm>
#include <cstring>

#include "frame/counts.h"
#include "frame/packed.h"
#include "frame/planar.h"
#include "frame/progress.h"
#include "frame/rows.h"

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
  return DropStrips::Make(height, kPlanarStripRows,
                          static_cast<double>(2 * height) * EasedPosition(params) /
                              params.duration);
}

// Packed: strips of H * 32 / 360 rows (at least 1), the linear fall.
DropStrips PackedStrips(int32_t height, const TransParams& params) {
  const int32_t stripRows =
      std::max(1, TruncToInt32(static_cast<double>(height * 32) / 360.0));
  return DropStrips::Make(height, stripRows,
                          static_cast<double>(2 * height) * params.position /
                              params.duration);
}

// The picture is "to" wherever no strip lands. The strips land top to bottom
// in disjoint, ascending row ranges, so instead of copying the whole "to"
// frame first, "to" fills only the rows between them: each output row is
// written once, with the same bytes.
struct PlaneFill {
  const Plane<uint8_t>* out;
  const Plane<const uint8_t>* to;
  int32_t nextRow = 0;  // the first output row not yet written

  // "to" up to `landing`, then the strip's `count` rows from there on.
  void Land(const Plane<const uint8_t>& from, int32_t first, int32_t count,
            int32_t shift) {
    if (count <= 0) return;
    CopyPlaneRows(*out, *to, nextRow, first + shift - nextRow, 0);
    CopyPlaneRows(*out, from, first, count, shift);
    nextRow = first + shift + count;
  }
  void Finish(int32_t rows) { CopyPlaneRows(*out, *to, nextRow, rows - nextRow, 0); }
};

// Source rows [first, first + count) move down by `shift` rows. Chroma moves
// only with even source rows p, to chroma row (p + shift) / 2, which is
// p / 2 + shift / 2: the chroma rows of the run move as one block too.
void DropPlanarRows(const PlanarFrames& frames, int32_t first, int32_t count,
                    int32_t shift, PlaneFill* y, PlaneFill* u, PlaneFill* v) {
  // A strip that has left the picture carries no chroma either.
  if (count <= 0) return;
  y->Land(frames.fromY, first, count, shift);
  const int32_t firstChroma = (first + 1) / 2;
  const int32_t chromaRows = (first + count - 1) / 2 - firstChroma + 1;
  u->Land(frames.fromU, firstChroma, chromaRows, shift / 2);
  v->Land(frames.fromV, firstChroma, chromaRows, shift / 2);
}

// Picture rows [first, first + count) of `source` to the output's picture
// rows from `outRow` on. Picture rows run bottom-up in memory, so both are
// one block, ending at memory row H - first and H - outRow.
void CopyPictureRows(const PackedImages& images, const uint8_t* source,
                     int32_t first, int32_t outRow, int32_t count) {
  if (count <= 0) return;
  const size_t rowSize = images.rowSize;
  std::memcpy(images.OutRow(images.height - outRow - count),
              source + rowSize * static_cast<size_t>(images.height - first - count),
              rowSize * static_cast<size_t>(count));
}

}  // namespace
}  // namespace erasefx

using namespace erasefx;

void TrDropYUV(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
               const TransParams* params) {
  PlanarFrames frames;
  if (!OpenPlanar(u"TrDropYUV", out, from, to, params, &frames)) return;
  const DropStrips strips = PlanarStrips(frames.height, *params);

  PlaneFill y{&frames.outY, &frames.toY};
  PlaneFill u{&frames.outU, &frames.toU};
  PlaneFill v{&frames.outV, &frames.toV};
  for (int32_t strip = 0; strip < strips.stripCount; ++strip) {
    DropPlanarRows(frames, strips.FirstRow(strip), strips.VisibleRows(strip),
                   strips.Offset(strip), &y, &u, &v);
  }
  y.Finish(frames.height);
  u.Finish(frames.chromaHeight);
  v.Finish(frames.chromaHeight);
}

void TrDropRGB(ImageHandle out, ImageHandle from, ImageHandle to,
               const TransParams* params) {
  PackedImages images;
  if (!OpenPacked(u"TrDropRGB", out, from, to, params, &images)) return;
  const DropStrips strips = PackedStrips(images.height, *params);

  // As in the planar renderer, "to" fills only the rows between the strips.
  int32_t nextRow = 0;
  for (int32_t strip = 0; strip < strips.stripCount; ++strip) {
    const int32_t rows = strips.VisibleRows(strip);
    if (rows <= 0) continue;
    const int32_t first = strips.FirstRow(strip);
    const int32_t landing = first + strips.Offset(strip);
    CopyPictureRows(images, images.to, nextRow, nextRow, landing - nextRow);
    CopyPictureRows(images, images.from, first, landing, rows);
    nextRow = landing + rows;
  }
  CopyPictureRows(images, images.to, nextRow, nextRow, images.height - nextRow);
}
