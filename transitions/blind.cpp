// Blind. Rows are counted by their distance d from the bottom picture row;
// a band is G rows high, and row d shows "from" when d mod G < F, "to"
// otherwise. Both renderers draw the same picture by copying whole rows: the
// rows of a band's "from" part, and of its "to" part, are adjacent in every
// plane, so each part is one block copy per plane.
//
// Its plain reading, pixel by pixel: tests/reference/blind_reference.cpp.
#include "transitions/blind.h"

#include <algorithm>
#include <cstring>

#include "frame/counts.h"
#include "frame/packed.h"
#include "frame/planar.h"
#include "frame/progress.h"
#include "frame/rows.h"

namespace erasefx {
namespace {

// Above this percentage the picture is the "to" frame.
constexpr double kLastPercentage = 99.999;

// The bands of one call. G and F are kept as computed where they matter:
// a band of G >= H rows covers the picture alone and F >= G makes a band all
// "from", so both are clamped (G to H, F to 0..G) without changing a row,
// which keeps the band walk in range for saturated counts.
struct BlindBands {
  bool allTo = false;    // the whole output is the "to" frame
  int32_t bandRows = 0;  // G
  int32_t fromRows = 0;  // F, the "from" rows at the bottom of each band

  static BlindBands From(int32_t height, const TransParams& params) {
    const double percentage = EasedPosition(params) / params.duration * 100;
    BlindBands bands;
    if (percentage > kLastPercentage) {
      bands.allTo = true;
      return bands;
    }
    const double remaining = 100 - percentage;
    const int32_t bandRows =
        TruncToInt32(static_cast<double>(height) * remaining / 100);
    // G is 0 once the bands are thinner than a row; NaN lands here as well.
    if (bandRows <= 0) {
      bands.allTo = true;
      return bands;
    }
    const int32_t fromRows =
        TruncToInt32(static_cast<double>(bandRows) * remaining / 100);
    bands.bandRows = std::min(bandRows, height);
    bands.fromRows = ClampInt(fromRows, 0, bands.bandRows);
    return bands;
  }
};

// Calls draw(firstDistance, endDistance, fromSource) for every run of rows
// that comes from one source, bottom band first. Distances are counted from
// the bottom picture row; runs are never empty.
template <typename DrawRun>
void ForEachBandRun(int32_t height, const BlindBands& bands, DrawRun draw) {
  for (int32_t bottom = 0; bottom < height; bottom += bands.bandRows) {
    const int32_t fromEnd = std::min(height, bottom + bands.fromRows);
    const int32_t bandEnd = std::min(height, bottom + bands.bandRows);
    if (bottom < fromEnd) draw(bottom, fromEnd, true);
    if (fromEnd < bandEnd) draw(fromEnd, bandEnd, false);
  }
}

void CopyPlanarTo(const PlanarFrames& frames) {
  CopyPlaneRows(frames.outY, frames.toY, 0, frames.height);
  CopyPlaneRows(frames.outU, frames.toU, 0, frames.chromaHeight);
  CopyPlaneRows(frames.outV, frames.toV, 0, frames.chromaHeight);
}

// Picture rows [firstRow, lastRow] from one source. Chroma row k follows luma
// row 2k, so the run carries the chroma rows of its even luma rows.
void CopyPlanarRun(const PlanarFrames& frames, bool fromSource, int32_t firstRow,
                   int32_t lastRow) {
  const Plane<const uint8_t>& y = fromSource ? frames.fromY : frames.toY;
  const Plane<const uint8_t>& u = fromSource ? frames.fromU : frames.toU;
  const Plane<const uint8_t>& v = fromSource ? frames.fromV : frames.toV;
  CopyPlaneRows(frames.outY, y, firstRow, lastRow - firstRow + 1);
  const int32_t firstChroma = (firstRow + 1) / 2;
  const int32_t chromaRows = lastRow / 2 - firstChroma + 1;
  CopyPlaneRows(frames.outU, u, firstChroma, chromaRows);
  CopyPlaneRows(frames.outV, v, firstChroma, chromaRows);
}

}  // namespace
}  // namespace erasefx

using namespace erasefx;

void TrBlindYUV(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                const TransParams* params) {
  PlanarFrames frames;
  if (!OpenPlanar(u"TrBlindYUV", out, from, to, params, &frames)) return;
  const BlindBands bands = BlindBands::From(frames.height, *params);
  if (bands.allTo) {
    CopyPlanarTo(frames);
    return;
  }
  const int32_t bottomRow = frames.height - 1;
  ForEachBandRun(frames.height, bands,
                 [&](int32_t firstDistance, int32_t endDistance, bool fromSource) {
                   CopyPlanarRun(frames, fromSource, bottomRow - (endDistance - 1),
                                 bottomRow - firstDistance);
                 });
}

void TrBlindRGB(ImageHandle out, ImageHandle from, ImageHandle to,
                const TransParams* params) {
  PackedImages images;
  if (!OpenPacked(u"TrBlindRGB", out, from, to, params, &images)) return;
  const BlindBands bands = BlindBands::From(images.height, *params);
  if (bands.allTo) {
    std::memcpy(images.out, images.to, images.ImageBytes());
    return;
  }
  // The distance from the bottom picture row is the memory row.
  ForEachBandRun(images.height, bands,
                 [&](int32_t firstRow, int32_t endRow, bool fromSource) {
                   const uint8_t* source = fromSource ? images.FromRow(firstRow)
                                                      : images.ToRow(firstRow);
                   std::memcpy(images.OutRow(firstRow), source,
                               images.rowSize *
                                   static_cast<size_t>(endRow - firstRow));
                 });
}
