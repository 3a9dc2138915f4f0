// Turn. Both renderers lay the panel over rows in memory order, so the
// packed picture is the planar one mirrored top to bottom. The panel is a
// band of rows about H x cos(f x pi) high around the centre row, its source
// squeezed vertically by that cosine; each row is a horizontally scaled copy
// of one source row whose width grows or shrinks linearly down the band.
#include "transitions/turn.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "frame/counts.h"
#include "frame/packed.h"
#include "frame/planar.h"
#include "frame/progress.h"

namespace erasefx {
namespace {

constexpr double kPi = 3.141592653589793;

// The packed renderer shows whole frames below and above these fractions.
constexpr double kPackedSnapFrom = 0.01;
constexpr double kPackedSnapTo = 0.99;

// The band of rows [first, end) and the values its row widths follow.
struct TurnPanel {
  bool firstHalf = true;  // source "from"; else "to"
  double cosine = 0;      // c
  int32_t first = 0;
  int32_t end = 0;
  int32_t baseWidth = 0;  // X
  int32_t widthSpan = 0;  // D = 2W - 2X
  int32_t rows = 0;       // N = end - first

  bool Empty() const { return first >= end; }

  static TurnPanel From(double f, int32_t width, int32_t height) {
    const int32_t halfW = width / 2;
    const int32_t hw2 = width - halfW;
    const int32_t t = height / 2;
    TurnPanel panel;
    panel.firstHalf = f < 0.5;
    panel.cosine = panel.firstHalf ? std::cos(f * kPi) : std::cos((1 - f) * kPi);
    const double c = panel.cosine;
    panel.end = TruncToInt32((1 + c) * t - 0.5);
    panel.first = TruncToInt32((1 - c) * t + 0.5);
    if (panel.Empty()) return panel;
    // The offset from the centre row times hw2 can pass int32 on huge
    // frames, so it is formed in 64 bits; the quotient is at most hw2 / 2.
    const int64_t offset = panel.firstHalf ? panel.end - t : t - panel.first;
    panel.baseWidth =
        halfW + 2 * static_cast<int32_t>(offset * hw2 / height);
    panel.widthSpan = 2 * width - 2 * panel.baseWidth;
    panel.rows = panel.end - panel.first;
    return panel;
  }
};

// Where one drawn row y takes its pixels from: the source row, the edge
// offset E (the row is W - 2E wide, centred), and the first source column
// and its stepping, so that column x maps to ((x - E) x W) / (W - 2E).
struct TurnRow {
  int32_t sourceRow = 0;
  int32_t x0 = 0, x1 = 0;  // drawn columns [x0, x1)
  int32_t column = 0;      // source column at x0
  int32_t remainder = 0;   // of the numerator at x0, modulo the row width
  int32_t columnStep = 0;  // W / (W - 2E)
  int32_t remainderStep = 0;
  int32_t drawnWidth = 0;  // L = W - 2E

  static TurnRow From(const TurnPanel& panel, int32_t y, int32_t width,
                      int32_t height) {
    const int32_t k = y - panel.first;
    const int32_t m = panel.end - y;
    const int32_t along = panel.firstHalf ? m : k;
    const double rowWidth =
        static_cast<double>(along) * panel.widthSpan / panel.rows +
        panel.baseWidth;
    const int32_t edge = TruncToInt32((width - rowWidth) * 0.5);

    TurnRow row;
    // The source row never passes H - 1 while the band is non-empty; the
    // clamp only keeps that true under any rounding.
    row.sourceRow =
        ClampInt(TruncToInt32(k / panel.cosine + 0.5), 0, height - 1);
    row.drawnWidth = width - 2 * edge;
    if (row.drawnWidth <= 0) return row;  // nothing to draw
    row.x0 = std::max(edge, 0);
    row.x1 = std::min(width - edge, width);
    if (row.x0 >= row.x1) return row;
    const int64_t numerator = static_cast<int64_t>(row.x0 - edge) * width;
    row.column = static_cast<int32_t>(numerator / row.drawnWidth);
    row.remainder = static_cast<int32_t>(numerator % row.drawnWidth);
    row.columnStep = width / row.drawnWidth;
    row.remainderStep = width % row.drawnWidth;
    return row;
  }

  bool Drawn() const { return drawnWidth > 0 && x0 < x1; }

  // Steps to the next column's source column without a division.
  void Advance(int32_t* column, int32_t* remainder) const {
    *column += columnStep;
    *remainder += remainderStep;
    if (*remainder >= drawnWidth) {
      *remainder -= drawnWidth;
      ++*column;
    }
  }
};

// The running average that gives a chroma sample about the mean of the
// samples its 2 x 2 block takes, in the order the block's pixels are drawn.
uint8_t AverageInto(uint32_t o, uint32_t v, int32_t x, int32_t y) {
  const bool oddX = (x & 1) != 0;
  if ((y & 1) == 0) return static_cast<uint8_t>(oddX ? (o + v) >> 1 : v);
  return static_cast<uint8_t>(oddX ? (3 * o + v) >> 2 : (v + 2 * o) / 3);
}

void DrawPlanarRow(const PlanarFrames& frames, const TurnRow& row, int32_t y,
                   const Plane<const uint8_t>& sourceY,
                   const Plane<const uint8_t>& sourceU,
                   const Plane<const uint8_t>& sourceV) {
  const uint8_t* srcY = sourceY.Row(row.sourceRow);
  const uint8_t* srcU = sourceU.Row(row.sourceRow / 2);
  const uint8_t* srcV = sourceV.Row(row.sourceRow / 2);
  uint8_t* outY = frames.outY.Row(y);
  uint8_t* outU = frames.outU.Row(y / 2);
  uint8_t* outV = frames.outV.Row(y / 2);
  int32_t column = row.column;
  int32_t remainder = row.remainder;
  for (int32_t x = row.x0; x < row.x1; ++x) {
    outY[x] = srcY[column];
    const int32_t cx = x / 2;
    outU[cx] = AverageInto(outU[cx], srcU[column / 2], x, y);
    outV[cx] = AverageInto(outV[cx], srcV[column / 2], x, y);
    row.Advance(&column, &remainder);
  }
}

void DrawPackedRow(const TurnRow& row, uint8_t* out, const uint8_t* source) {
  int32_t column = row.column;
  int32_t remainder = row.remainder;
  for (int32_t x = row.x0; x < row.x1; ++x) {
    std::memcpy(out + x * kBytesPerPixel, source + column * kBytesPerPixel,
                kBytesPerPixel);
    row.Advance(&column, &remainder);
  }
}

double TurnFraction(const TransParams& params) {
  return EasedPosition(params) / params.duration;
}

}  // namespace
}  // namespace erasefx

using namespace erasefx;

void TrTurnYUV(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
               const TransParams* params) {
  PlanarFrames frames;
  if (!OpenPlanar(out, from, to, &frames)) return;
  const TurnPanel panel =
      TurnPanel::From(TurnFraction(*params), frames.width, frames.height);
  ClearPlanar(frames);
  if (panel.Empty()) return;

  const bool fromSource = panel.firstHalf;
  const Plane<const uint8_t>& sourceY = fromSource ? frames.fromY : frames.toY;
  const Plane<const uint8_t>& sourceU = fromSource ? frames.fromU : frames.toU;
  const Plane<const uint8_t>& sourceV = fromSource ? frames.fromV : frames.toV;
  for (int32_t y = panel.first; y < panel.end; ++y) {
    const TurnRow row = TurnRow::From(panel, y, frames.width, frames.height);
    if (row.Drawn()) DrawPlanarRow(frames, row, y, sourceY, sourceU, sourceV);
  }
}

void TrTurnRGB(ImageHandle out, ImageHandle from, ImageHandle to,
               const TransParams* params) {
  PackedImages images;
  if (!OpenPacked(out, from, to, &images)) return;
  const double f = TurnFraction(*params);
  if (f < kPackedSnapFrom) {
    std::memcpy(images.out, images.from, images.ImageBytes());
    return;
  }
  if (f > kPackedSnapTo) {
    std::memcpy(images.out, images.to, images.ImageBytes());
    return;
  }
  ClearPacked(images);
  const TurnPanel panel = TurnPanel::From(f, images.width, images.height);
  if (panel.Empty()) return;

  const uint8_t* source = panel.firstHalf ? images.from : images.to;
  for (int32_t y = panel.first; y < panel.end; ++y) {
    const TurnRow row = TurnRow::From(panel, y, images.width, images.height);
    if (!row.Drawn()) continue;
    DrawPackedRow(row, images.OutRow(y),
                  source + images.rowSize * row.sourceRow);
  }
}
