// Turn. Both renderers lay the panel over rows in memory order, so the
// packed picture is the planar one mirrored top to bottom. The panel is a
// band of rows about H x cos(f x pi) high around the centre row, its source
// squeezed vertically by that cosine; each row is a horizontally scaled copy
// of one source row whose width grows or shrinks linearly down the band.
//
// Its plain reading, pixel by pixel: tests/reference/turn_reference.cpp.
// The rule's per-call values are TurnPanel below; how the work is laid out
// is TurnSchedule.
#include "transitions/turn.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "frame/counts.h"
#include "frame/packed.h"
#include "frame/planar.h"
#include "frame/progress.h"
#include "kernels/gather.h"

namespace erasefx {
namespace {

constexpr double kPi = 3.141592653589793;

// How the work is laid out, not what it computes: no value here changes a
// byte of the output.
struct TurnSchedule {
  // Chroma pairs are averaged in blocks of this many, a fixed count the
  // compiler turns into vector code.
  static constexpr int32_t kPairBlock = 16;
};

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
    // All in double: c, the band's ends from c and t.
    const double one = static_cast<double>(1);
    panel.cosine = panel.firstHalf ? std::cos(f * kPi) : std::cos((one - f) * kPi);
    const double c = panel.cosine;
    const double halfHeight = static_cast<double>(t);
    panel.end = TruncToInt32((one + c) * halfHeight - 0.5);
    panel.first = TruncToInt32((one - c) * halfHeight + 0.5);
    if (panel.Empty()) return panel;
    // The offset from the centre row times hw2 can pass int32 on huge
    // frames, so it is formed in 64 bits; the quotient is at most hw2 / 2.
    const int64_t offset = panel.firstHalf ? panel.end - t : t - panel.first;
    panel.baseWidth = halfW + 2 * static_cast<int32_t>(offset * hw2 / height);
    panel.widthSpan = 2 * width - 2 * panel.baseWidth;
    panel.rows = panel.end - panel.first;
    return panel;
  }
};

// Where one drawn row y takes its pixels from: the source row, the edge
// offset E (the row is W - 2E wide, centred), and the numerator of the
// first drawn column, so that column x maps to ((x - E) x W) / (W - 2E).
struct TurnRow {
  int32_t sourceRow = 0;
  int32_t x0 = 0, x1 = 0;      // drawn columns [x0, x1)
  int64_t firstNumerator = 0;  // (x0 - E) x W
  int32_t width = 0;           // W, the numerator's step per column
  int32_t drawnWidth = 0;      // L = W - 2E

  static TurnRow From(const TurnPanel& panel, int32_t y, int32_t width,
                      int32_t height) {
    const int32_t k = y - panel.first;
    const int32_t m = panel.end - y;
    const int32_t along = panel.firstHalf ? m : k;
    // E = trunc((W - (m D / N + X)) x 0.5) in double; m D is exact there.
    const double rowWidth = static_cast<double>(along) *
                                static_cast<double>(panel.widthSpan) /
                                static_cast<double>(panel.rows) +
                            static_cast<double>(panel.baseWidth);
    const int32_t edge = TruncToInt32((static_cast<double>(width) - rowWidth) * 0.5);

    TurnRow row;
    // The source row never passes H - 1 while the band is non-empty; the
    // clamp only keeps that true under any rounding.
    row.sourceRow =
        ClampInt(TruncToInt32(static_cast<double>(k) / panel.cosine + 0.5), 0,
                 height - 1);
    row.drawnWidth = width - 2 * edge;
    if (row.drawnWidth <= 0) return row;  // nothing to draw
    row.x0 = std::max(edge, 0);
    row.x1 = std::min(width - edge, width);
    if (row.x0 >= row.x1) return row;
    row.firstNumerator = static_cast<int64_t>(row.x0 - edge) * width;
    row.width = width;
    return row;
  }

  bool Drawn() const { return drawnWidth > 0 && x0 < x1; }

  // The source column of every drawn column x0 .. x1 - 1, stored from
  // columns[0] on.
  void FillColumns(int32_t* columns) const {
    FillQuotients(firstNumerator, width, drawnWidth, x1 - x0, columns);
  }
};

// The source columns of a row's drawn columns, shared by every row with the
// same edge offset (consecutive rows often have one): everything in a row's
// column mapping follows from its drawn width. For the planar renderer it
// also holds the source chroma columns of each pair of drawn columns that
// share a chroma sample, and the runs of all three.
class ColumnMap {
 public:
  explicit ColumnMap(int32_t width, bool withChroma)
      : luma_(static_cast<size_t>(width)), withChroma_(withChroma) {
    if (withChroma) {
      chromaEven_.resize(static_cast<size_t>(width) / 2 + 1);
      chromaOdd_.resize(static_cast<size_t>(width) / 2 + 1);
    }
  }

  // Makes the map that of `row`, rebuilding it only when the drawn width
  // differs from the row it was last built for.
  void Update(const TurnRow& row) {
    if (row.drawnWidth == builtFor_) return;
    builtFor_ = row.drawnWidth;
    row.FillColumns(luma_.data());
    if (!withChroma_) return;
    lumaRuns_.Build(luma_.data(), row.x1 - row.x0);
    // Pairs start at the first even drawn column; each holds the source
    // chroma column of its even and of its odd column.
    const int32_t firstPair = row.x0 + (row.x0 & 1);
    pairs_ = (row.x1 - firstPair) / 2;
    const int32_t* columns = luma_.data() + (firstPair - row.x0);
    for (int32_t p = 0; p < pairs_; ++p) {
      chromaEven_[p] = columns[2 * p] / 2;
      chromaOdd_[p] = columns[2 * p + 1] / 2;
    }
    evenRuns_.Build(chromaEven_.data(), pairs_);
    oddRuns_.Build(chromaOdd_.data(), pairs_);
  }

  const int32_t* Luma() const { return luma_.data(); }
  const int32_t* ChromaEven() const { return chromaEven_.data(); }
  const int32_t* ChromaOdd() const { return chromaOdd_.data(); }
  const GatherRuns& LumaRuns() const { return lumaRuns_; }
  const GatherRuns& EvenRuns() const { return evenRuns_; }
  const GatherRuns& OddRuns() const { return oddRuns_; }
  int32_t Pairs() const { return pairs_; }

 private:
  std::vector<int32_t> luma_;
  std::vector<int32_t> chromaEven_;
  std::vector<int32_t> chromaOdd_;
  GatherRuns lumaRuns_;
  GatherRuns evenRuns_;
  GatherRuns oddRuns_;
  bool withChroma_;
  int32_t pairs_ = 0;
  int32_t builtFor_ = 0;  // no drawn row has width 0
};

// The running average that gives a chroma sample about the mean of the
// samples its 2 x 2 block takes, in the order the block's pixels are drawn:
// on even rows an even column sets the sample and an odd one halves the sum;
// on odd rows an even column takes (v + 2o) / 3 and an odd one (3o + v) / 4.
uint32_t EvenRowEvenColumn(uint32_t, uint32_t v) { return v; }
uint32_t EvenRowOddColumn(uint32_t o, uint32_t v) { return (o + v) >> 1; }
uint32_t OddRowEvenColumn(uint32_t o, uint32_t v) { return (v + 2 * o) / 3; }
uint32_t OddRowOddColumn(uint32_t o, uint32_t v) { return (3 * o + v) >> 2; }

constexpr int32_t kPairBlock = TurnSchedule::kPairBlock;

// The gathered source samples of one chroma row's pairs, with room up to a
// whole block past the last pair.
struct ChromaScratch {
  explicit ChromaScratch(int32_t width)
      : even(Padded(width)), odd(Padded(width)), samples(kPairBlock) {}
  static size_t Padded(int32_t width) {
    return (static_cast<size_t>(width) / 2 / kPairBlock + 1) * kPairBlock;
  }
  std::vector<uint8_t> even;     // source sample of each pair's even column
  std::vector<uint8_t> odd;      // and of its odd column
  std::vector<uint8_t> samples;  // the last, partial block of samples
};

// Both steps of every pair's sample, from the pair's two source samples,
// on whole blocks (the buffers hold them).
template <bool kOddRow>
void AveragePairs(const uint8_t* __restrict even, const uint8_t* __restrict odd,
                  uint8_t* __restrict samples, int32_t pairs) {
  const auto evenStep = kOddRow ? OddRowEvenColumn : EvenRowEvenColumn;
  const auto oddStep = kOddRow ? OddRowOddColumn : EvenRowOddColumn;
  for (int32_t block = 0; block < pairs; block += kPairBlock) {
    for (int32_t p = block; p < block + kPairBlock; ++p) {
      const uint32_t half = evenStep(samples[p], even[p]);
      samples[p] = static_cast<uint8_t>(oddStep(half, odd[p]));
    }
  }
}

// One chroma row's updates for the drawn columns x0 .. x1 - 1. A lone odd
// column opens the run and a lone even column may close it; between them
// each chroma sample takes its two steps at once: the source samples of all
// pairs are gathered first, then averaged a block at a time.
template <bool kOddRow>
void AverageChromaRow(const TurnRow& row, const ColumnMap& map,
                      const uint8_t* __restrict source, int32_t sourceSize,
                      uint8_t* __restrict out, ChromaScratch* scratch) {
  const auto evenStep = kOddRow ? OddRowEvenColumn : EvenRowEvenColumn;
  const auto oddStep = kOddRow ? OddRowOddColumn : EvenRowOddColumn;
  const int32_t* __restrict columns = map.Luma();
  int32_t x = row.x0;
  if ((x & 1) != 0) {
    out[x / 2] = static_cast<uint8_t>(oddStep(out[x / 2], source[columns[0] / 2]));
    ++x;
  }
  uint8_t* __restrict pairOut = out + x / 2;
  const int32_t pairs = map.Pairs();
  uint8_t* __restrict even = scratch->even.data();
  uint8_t* __restrict odd = scratch->odd.data();
  uint8_t* __restrict samples = scratch->samples.data();
  Gather(map.EvenRuns(), map.ChromaEven(), source, sourceSize, even);
  Gather(map.OddRuns(), map.ChromaOdd(), source, sourceSize, odd);
  // Whole blocks are averaged in place; the last, partial one through the
  // scratch buffer, so nothing past the pairs is written.
  const int32_t whole = pairs / kPairBlock * kPairBlock;
  AveragePairs<kOddRow>(even, odd, pairOut, whole);
  const size_t rest = static_cast<size_t>(pairs - whole);
  if (rest != 0) {
    if (kOddRow) std::memcpy(samples, pairOut + whole, rest);
    AveragePairs<kOddRow>(even + whole, odd + whole, samples, kPairBlock);
    std::memcpy(pairOut + whole, samples, rest);
  }
  x += 2 * pairs;
  if (x < row.x1) {
    out[x / 2] =
        static_cast<uint8_t>(evenStep(out[x / 2], source[columns[x - row.x0] / 2]));
  }
}

void DrawPlanarRow(const PlanarFrames& frames, const TurnRow& row, int32_t y,
                   const Plane<const uint8_t>& sourceY,
                   const Plane<const uint8_t>& sourceU,
                   const Plane<const uint8_t>& sourceV, const ColumnMap& map,
                   ChromaScratch* scratch) {
  Gather(map.LumaRuns(), map.Luma(), sourceY.Row(row.sourceRow), frames.width,
         frames.outY.Row(y) + row.x0);

  const auto averageRow =
      (y & 1) != 0 ? AverageChromaRow<true> : AverageChromaRow<false>;
  const int32_t chromaRow = row.sourceRow / 2;
  averageRow(row, map, sourceU.Row(chromaRow), frames.chromaWidth,
             frames.outU.Row(y / 2), scratch);
  averageRow(row, map, sourceV.Row(chromaRow), frames.chromaWidth,
             frames.outV.Row(y / 2), scratch);
}

void DrawPackedRow(const TurnRow& row, const ColumnMap& map, uint8_t* __restrict out,
                   const uint8_t* __restrict source) {
  const int32_t* __restrict columns = map.Luma();
  const int32_t count = row.x1 - row.x0;
  uint8_t* __restrict first = out + static_cast<size_t>(row.x0) * kBytesPerPixel;
  for (int32_t i = 0; i < count; ++i) {
    std::memcpy(first + static_cast<size_t>(i) * kBytesPerPixel,
                source + static_cast<size_t>(columns[i]) * kBytesPerPixel,
                kBytesPerPixel);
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
  if (!OpenPlanar(u"TrTurnYUV", out, from, to, params, &frames)) return;
  const TurnPanel panel =
      TurnPanel::From(TurnFraction(*params), frames.width, frames.height);
  ClearPlanar(frames);
  if (panel.Empty()) return;

  const bool fromSource = panel.firstHalf;
  const Plane<const uint8_t>& sourceY = fromSource ? frames.fromY : frames.toY;
  const Plane<const uint8_t>& sourceU = fromSource ? frames.fromU : frames.toU;
  const Plane<const uint8_t>& sourceV = fromSource ? frames.fromV : frames.toV;
  ColumnMap map(frames.width, true);
  ChromaScratch scratch(frames.width);
  for (int32_t y = panel.first; y < panel.end; ++y) {
    const TurnRow row = TurnRow::From(panel, y, frames.width, frames.height);
    if (!row.Drawn()) continue;
    map.Update(row);
    DrawPlanarRow(frames, row, y, sourceY, sourceU, sourceV, map, &scratch);
  }
}

void TrTurnRGB(ImageHandle out, ImageHandle from, ImageHandle to,
               const TransParams* params) {
  PackedImages images;
  if (!OpenPacked(u"TrTurnRGB", out, from, to, params, &images)) return;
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
  ColumnMap map(images.width, false);
  for (int32_t y = panel.first; y < panel.end; ++y) {
    const TurnRow row = TurnRow::From(panel, y, images.width, images.height);
    if (!row.Drawn()) continue;
    map.Update(row);
    DrawPackedRow(row, map, images.OutRow(y),
                  source + images.rowSize * row.sourceRow);
  }
}
