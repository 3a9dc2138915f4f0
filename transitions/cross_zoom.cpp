// CrossZoom. Per pixel: one jitter draw, then J samples on the segment from
// the pixel to 30 % of the way to the blur centre, each a cross-fade of the
// two frames, weighted (o - o^2) * 4 by its offset o along the line. The
// draws of a run of pixels (the planar renderer: of a band of rows) are
// made first, in pixel order, then the run's pixels are drawn together.
//
// Pixel k of a call takes the k-th draw after the calling thread's
// generator state when the call begins, and the call leaves that state k
// draws on, whichever threads draw: a piece of the picture drawn elsewhere
// starts from the state leaped over the draws before it (frame/random.h),
// so the pieces can be drawn at once and the picture is the one drawn
// pixel after pixel on the calling thread.
//
// Its plain reading, pixel by pixel: tests/reference/cross_zoom_reference.cpp.
// The rule's per-call values are CrossZoomValues (cross_zoom.h) and the
// ZoomBlurCall formed from them; how the work is laid out is
// CrossZoomSchedule below.
#include "transitions/cross_zoom_body.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "frame/packed.h"
#include "frame/parallel.h"
#include "frame/planar.h"
#include "frame/progress.h"
#include "frame/random.h"
#include "interface/image_proc.h"
#include "kernels/odd_bytes.h"
#include "kernels/random_percents.h"
#include "kernels/zoom_blur.h"

namespace erasefx {
namespace {

constexpr double kPi = 3.141592653589793;

// How the work is laid out, not what it computes: no value here changes a
// byte of the output (the draws are made in pixel order whatever the runs).
struct CrossZoomSchedule {
  // Pixels whose jitter draws are held at once: a run of a row.
  static constexpr int32_t kJitterRun = 256;
  // The planar passes visit tiles of kTileSize x kTileSize samples (every
  // order's tiles but the last), in super-strips of kLumaStrip luma columns
  // or kChromaStrip chroma columns.
  static constexpr int32_t kTileSize = 32;
  static constexpr int32_t kLumaStrip = 512;
  static constexpr int32_t kChromaStrip = 256;
  // The luma pass draws the picture in bands of this many rows (a multiple
  // of kTileSize and even, so that a band holds whole chroma rows' deciding
  // pixels), each band holding only its own draws; the bands, the fades'
  // strips of rows and the chroma pass's bands of tiles are what the
  // parallel loop's workers take, one at a time.
  static constexpr int32_t kLumaBand = 64;
  static constexpr int32_t kFadeRows = 64;
  // Pictures of at most this many pixels are drawn on the calling thread
  // alone: handing out their few pieces would cost more than it saves.
  static constexpr int64_t kPlanarSerialPixels = 1 << 16;
};

constexpr int32_t kJitterRun = CrossZoomSchedule::kJitterRun;

// count pixels' draws r = rand() % 100, in pixel order, from *state.
void DrawJitter(uint32_t* state, uint8_t* jitter, int32_t count) {
  RandPercentsFrom(state, count, jitter);
}

ZoomBlurCall BlurCallOf(const CrossZoomValues& v, int32_t width, int32_t height,
                        int32_t samples) {
  ZoomBlurCall call;
  call.width = width;
  call.height = height;
  call.samples = samples;
  call.centreX = static_cast<float>(width) * v.centerFactor;
  call.blur = v.blur;
  call.mix = v.mix;
  call.fromShare = 1.0 - static_cast<double>(v.mix);
  return call;
}

// Pixels first to last - 1 of memory row y of packed images, drawn a run at
// a time; `out` is the row's first pixel.
void DrawPackedPiece(const ZoomBlurCall& call, const uint8_t* from,
                     const uint8_t* to, size_t rowSize, int32_t y, int32_t first,
                     int32_t last, uint8_t* out, uint32_t* state) {
  uint8_t jitter[kJitterRun];
  for (int32_t x0 = first; x0 < last; x0 += kJitterRun) {
    const int32_t count = std::min(kJitterRun, last - x0);
    DrawJitter(state, jitter, count);
    ZoomBlurPackedRun(call, to, from, rowSize, y, x0, count, jitter,
                      out + static_cast<size_t>(x0) * kBytesPerPixel);
  }
}

void DrawPackedSerial(const PackedImages& images, const CrossZoomValues& v) {
  const ZoomBlurCall call =
      BlurCallOf(v, images.width, images.height, kCrossZoomSamples);
  uint32_t state = RuntimeRandState();
  for (int32_t y = 0; y < images.height; ++y) {
    DrawPackedPiece(call, images.from, images.to, images.rowSize, y, 0, images.width,
                    images.OutRow(y), &state);
  }
  SetRuntimeRandState(state);
}

// Every pixel of a 2 x 2 block overwrites the block's chroma sample, so
// only the last one in visiting order matters: on the block's second row
// (or the picture's last), the odd columns and, at an odd width, the last.
bool RowDecidesChroma(int32_t y, int32_t height) {
  return y % 2 == 1 || y == height - 1;
}

// The planar picture's samples, as the frames' bytes (the row-by-row path).
struct PlanarSources {
  ZoomPlanes luma, chroma;
};

PlanarSources SourcesOf(const PlanarFrames& f) {
  PlanarSources s;
  s.luma.to[0] = f.toY.data;
  s.luma.from[0] = f.fromY.data;
  s.luma.stride = f.strideY;
  s.chroma.count = 2;
  s.chroma.to[0] = f.toU.data;
  s.chroma.to[1] = f.toV.data;
  s.chroma.from[0] = f.fromU.data;
  s.chroma.from[1] = f.fromV.data;
  s.chroma.stride = f.strideU;
  s.chroma.shift = 1;
  return s;
}

// Results k of a run go to out[0][k] (and out[1][k]).
void DrawRun(const ZoomBlurCall& call, PlanarSources* s, bool chroma,
             uint8_t* const* out, int32_t y, int32_t firstX, int32_t step,
             int32_t count, const uint8_t* jitter) {
  ZoomPlanes& planes = chroma ? s->chroma : s->luma;
  planes.out[0] = out[0];
  planes.out[1] = out[1];
  ZoomBlurPlanarRun(call, planes, y, firstX, step, count, jitter);
}

// The chroma of the deciding pixels of the run [x0, x1) of row y, x0 even.
void DrawChromaOfRun(const PlanarFrames& f, const ZoomBlurCall& call,
                     PlanarSources* s, int32_t y, int32_t x0, int32_t x1,
                     const uint8_t* jitter) {
  uint8_t* outU = f.outU.Row(y / 2);
  uint8_t* outV = f.outV.Row(y / 2);
  uint8_t oddJitter[kJitterRun / 2];
  const int32_t odd = (x1 - x0) / 2;
  for (int32_t k = 0; k < odd; ++k) oddJitter[k] = jitter[2 * k + 1];
  uint8_t* const oddOut[2] = {outU + x0 / 2, outV + x0 / 2};
  DrawRun(call, s, true, oddOut, y, x0 + 1, 2, odd, oddJitter);
  const int32_t last = f.width - 1;
  if (last % 2 == 0 && last >= x0 && last < x1) {
    uint8_t* const lastOut[2] = {outU + last / 2, outV + last / 2};
    DrawRun(call, s, true, lastOut, y, last, 1, 1, jitter + (last - x0));
  }
}

void DrawPlanarRow(const PlanarFrames& f, const ZoomBlurCall& call, PlanarSources* s,
                   int32_t y, uint32_t* state) {
  uint8_t* outY = f.outY.Row(y);
  uint8_t jitter[kJitterRun];
  for (int32_t x0 = 0; x0 < f.width; x0 += kJitterRun) {
    const int32_t x1 = std::min(f.width, x0 + kJitterRun);
    DrawJitter(state, jitter, x1 - x0);
    uint8_t* const out[2] = {outY + x0, nullptr};
    DrawRun(call, s, false, out, y, x0, 1, x1 - x0, jitter);
    if (RowDecidesChroma(y, f.height))
      DrawChromaOfRun(f, call, s, y, x0, x1, jitter);
  }
}

// Samples lie between a pixel and 30 % of the way to the blur centre, and a
// pixel's jitter spreads its samples over a tenth of that line each, so the
// samples of a few neighbouring pixels come from a band of rows and columns.
// The picture is drawn in tiles of a few columns and rows, so that a tile's
// samples stay in the processor's first cache, visited in super-strips a
// few hundred columns wide, band of rows after band, so that what a band of
// tiles reads stays in the second cache for the next band. Luma is drawn
// first, then chroma (their planes apart, each pass's samples fit).
struct TileOrder {
  int32_t width = 0;  // the plane's columns and rows
  int32_t height = 0;
  int32_t superWidth = 0;  // a multiple of tileWidth
  int32_t bandRows = 0;
  int32_t tileWidth = 0;

  // A tile, and where its samples are held when the plane's bytes are held
  // tile by tile in visiting order, each tile's rows one after another.
  struct Tile {
    int32_t superX, x0, columns, y0, rows;
    size_t held;
  };

  Tile TileAt(int32_t superX, int32_t x0, int32_t y0, size_t held) const {
    const int32_t superEnd = std::min(width, superX + superWidth);
    return Tile{superX,
                x0,
                std::min(tileWidth, superEnd - x0),
                y0,
                std::min(bandRows, height - y0),
                held};
  }

  // The tile after t in visiting order; false after the last.
  bool Next(Tile* t) const {
    int32_t superX = t->superX;
    int32_t x0 = t->x0 + t->columns;
    int32_t y0 = t->y0;
    if (x0 >= std::min(width, superX + superWidth)) {  // the band's last
      x0 = superX;
      y0 += bandRows;
      if (y0 >= height) {  // the super-strip's last
        superX += superWidth;
        x0 = superX;
        y0 = 0;
        if (x0 >= width) return false;
      }
    }
    const size_t held =
        t->held + static_cast<size_t>(t->columns) * static_cast<size_t>(t->rows);
    *t = TileAt(superX, x0, y0, held);
    return true;
  }

  // fn(tile) for every tile, in visiting order.
  template <typename Fn>
  void ForEachTile(Fn&& fn) const {
    Tile tile = TileAt(0, 0, 0, 0);
    do {
      fn(tile);
    } while (Next(&tile));
  }

  // Where the tile at column x0 of super-strip superX, band y0, is held:
  // after the super-strips to the left (every row of each), the strip's
  // bands above and the band's tiles to the left.
  size_t HeldAt(int32_t superX, int32_t x0, int32_t y0) const {
    const size_t stripWidth =
        static_cast<size_t>(std::min(width, superX + superWidth) - superX);
    const size_t rowsHere = static_cast<size_t>(std::min(bandRows, height - y0));
    return static_cast<size_t>(superX) * static_cast<size_t>(height) +
           static_cast<size_t>(y0) * stripWidth +
           static_cast<size_t>(x0 - superX) * rowsHere;
  }

  // The bands of rows, and fn(tile) for the tiles of one of them, strip
  // after strip: each band's tiles are held apart from the others', so
  // bands can be drawn in any order.
  int32_t BandCount() const { return (height + bandRows - 1) / bandRows; }
  template <typename Fn>
  void ForEachTileOfBand(int32_t band, Fn&& fn) const {
    const int32_t y0 = band * bandRows;
    for (int32_t superX = 0; superX < width; superX += superWidth) {
      const int32_t superEnd = std::min(width, superX + superWidth);
      for (int32_t x0 = superX; x0 < superEnd; x0 += tileWidth)
        fn(TileAt(superX, x0, y0, HeldAt(superX, x0, y0)));
    }
  }

  // Copies the samples of row y, row[0] to row[width - 1], to where they
  // are held.
  void Scatter(const uint8_t* row, int32_t y, uint8_t* held) const {
    const int32_t bandY = y - y % bandRows;
    for (int32_t superX = 0; superX < width; superX += superWidth) {
      const int32_t superEnd = std::min(width, superX + superWidth);
      for (int32_t x0 = superX; x0 < superEnd; x0 += tileWidth) {
        const int32_t columns = std::min(tileWidth, superEnd - x0);
        uint8_t* rowTo =
            held + HeldAt(superX, x0, bandY) +
            static_cast<size_t>(y - bandY) * static_cast<size_t>(columns);
        if (columns == kTileWidth) {
          std::memcpy(rowTo, row + x0, kTileWidth);  // a copy of known size, inlined
        } else {
          std::copy(row + x0, row + x0 + columns, rowTo);
        }
      }
    }
  }

  static constexpr int32_t kTileWidth = CrossZoomSchedule::kTileSize;
};

// Luma tiles of a band of `rows` rows in luma super-strips; chroma tiles
// (in chroma samples) of the whole picture in chroma super-strips.
TileOrder LumaBandOrder(const PlanarFrames& f, int32_t rows) {
  return TileOrder{f.width, rows, CrossZoomSchedule::kLumaStrip,
                   CrossZoomSchedule::kTileSize, TileOrder::kTileWidth};
}
TileOrder ChromaOrder(const PlanarFrames& f) {
  return TileOrder{f.chromaWidth, f.chromaHeight, CrossZoomSchedule::kChromaStrip,
                   CrossZoomSchedule::kTileSize, TileOrder::kTileWidth};
}

// What the tiled path holds for a call, taken before the first draw (so
// that a picture too large for it is drawn row by row with the same draws):
//   faded        the luma plane faded, then (reused) the two chroma planes
//                interleaved: max(W H, 2 CW CH) floats, 4 bytes a pixel;
//   chromaDraws  every chroma sample's deciding draw, CW CH bytes, a quarter
//                byte a pixel;
// and what each luma band holds while it is drawn (BandScratch).
struct TiledScratch {
  std::unique_ptr<float[]> faded;
  std::unique_ptr<uint8_t[]> chromaDraws;

  bool Take(const PlanarFrames& f) {
    const size_t pixels =
        static_cast<size_t>(f.width) * static_cast<size_t>(f.height);
    const size_t chromaSamples =
        static_cast<size_t>(f.chromaWidth) * static_cast<size_t>(f.chromaHeight);
    faded.reset(new (std::nothrow) float[std::max(pixels, 2 * chromaSamples)]);
    chromaDraws.reset(new (std::nothrow) uint8_t[chromaSamples]);
    return faded && chromaDraws;
  }
};

// A luma band's draws (W x kLumaBand bytes), one row's draws and its
// deciding ones: W (kLumaBand + 1) + CW bytes for each band being drawn.
struct BandScratch {
  std::unique_ptr<uint8_t[]> bandDraws, row, decided;

  bool Take(const PlanarFrames& f, int32_t rows) {
    bandDraws.reset(
        new (std::nothrow)
            uint8_t[static_cast<size_t>(f.width) * static_cast<size_t>(rows)]);
    row.reset(new (std::nothrow) uint8_t[f.width]);
    decided.reset(new (std::nothrow) uint8_t[f.chromaWidth]);
    return bandDraws && row && decided;
  }
};

// The draws of rows firstRow to firstRow + rows - 1, in pixel order from
// *state: each pixel's to `bandDraws` in the band's tile order, each chroma
// sample's deciding pixel's, (min(2 cx + 1, W - 1), min(2 cy + 1, H - 1)),
// to `chromaDraws` in the chroma tile order (the band's chroma rows only).
void DrawBandJitter(const PlanarFrames& f, const TileOrder& band,
                    const TileOrder& chroma, int32_t firstRow, uint32_t* state,
                    BandScratch* s, uint8_t* chromaDraws) {
  uint8_t* row = s->row.get();
  uint8_t* decided = s->decided.get();
  for (int32_t y = firstRow; y < firstRow + band.height; ++y) {
    DrawJitter(state, row, f.width);
    band.Scatter(row, y - firstRow, s->bandDraws.get());
    if (RowDecidesChroma(y, f.height)) {
      OddBytes(row, f.width / 2, decided);
      if (f.width % 2 == 1) decided[f.chromaWidth - 1] = row[f.width - 1];
      chroma.Scatter(decided, y / 2, chromaDraws);
    }
  }
}

// The luma of a band of rows from its faded plane, tile by tile.
void DrawLumaBand(const PlanarFrames& f, const ZoomBlurCall& call,
                  const ZoomFadedPlanes& luma, const TileOrder& band,
                  int32_t firstRow, const uint8_t* bandDraws) {
  band.ForEachTile([&](const TileOrder::Tile& tile) {
    const int32_t y0 = firstRow + tile.y0;
    ZoomRuns runs;
    runs.firstY = y0;
    runs.rows = tile.rows;
    runs.firstX = tile.x0;
    runs.count = tile.columns;
    runs.jitter = bandDraws + tile.held;
    runs.jitterStride = tile.columns;
    runs.out[0] = f.outY.Row(y0) + tile.x0;
    runs.outStride = f.strideY;
    ZoomBlurFadedRuns(call, luma, runs);
  });
}

// The chroma samples cx0 to cx0 + columns - 1 of chroma rows firstCy to
// firstCy + rows - 1, drawn by their deciding pixels on luma rows firstY,
// firstY + rowStep, ...: the odd columns 2 cx + 1 in one run, and at an odd
// width the last column on its own.
void DrawChromaRuns(const PlanarFrames& f, const ZoomBlurCall& call,
                    const ZoomFadedPlanes& planes, const uint8_t* jitter,
                    ptrdiff_t jitterStride, int32_t cx0, int32_t columns,
                    int32_t firstCy, int32_t rows, int32_t firstY, int32_t rowStep) {
  if (rows <= 0) return;
  ZoomRuns runs;
  runs.firstY = firstY;
  runs.rowStep = rowStep;
  runs.rows = rows;
  runs.jitterStride = jitterStride;
  runs.outStride = f.strideU;
  const int32_t oddEnd = std::min(cx0 + columns, f.width / 2);
  if (oddEnd > cx0) {
    runs.firstX = 2 * cx0 + 1;
    runs.step = 2;
    runs.count = oddEnd - cx0;
    runs.jitter = jitter;
    runs.out[0] = f.outU.Row(firstCy) + cx0;
    runs.out[1] = f.outV.Row(firstCy) + cx0;
    ZoomBlurFadedRuns(call, planes, runs);
  }
  const int32_t lastCx = f.chromaWidth - 1;
  if (f.width % 2 == 1 && lastCx >= cx0 && lastCx < cx0 + columns) {
    runs.firstX = f.width - 1;
    runs.step = 1;
    runs.count = 1;
    runs.jitter = jitter + (lastCx - cx0);
    runs.out[0] = f.outU.Row(firstCy) + lastCx;
    runs.out[1] = f.outV.Row(firstCy) + lastCx;
    ZoomBlurFadedRuns(call, planes, runs);
  }
}

// The pieces of a pass, pieces 0 to count - 1: on the parallel loop's
// workers when `spread`, else one after another on the calling thread.
// False when the loop could not run to its end.
template <typename Piece>
bool DrawPieces(bool spread, int32_t count, const Piece& piece) {
  if (spread) return RunPieces(count, piece);
  for (int32_t i = 0; i < count; ++i) piece(i);
  return true;
}

int32_t PieceCount(int32_t rows, int32_t rowsAPiece) {
  return (rows + rowsAPiece - 1) / rowsAPiece;
}

// The luma pass band by band (each band's draws made just before it, from
// the state the rows above leave), then the chroma pass from the draws it
// kept, every pass in pieces that can be drawn at once. False when the
// scratch cannot be had or a piece did not run; the output is then
// incomplete and is drawn row by row.
bool DrawPlanarTiles(const PlanarFrames& f, const ZoomBlurCall& call,
                     uint32_t firstState) {
  TiledScratch s;
  if (!s.Take(f)) return false;
  const bool spread = GoesParallel(static_cast<int64_t>(f.width) * f.height,
                                   CrossZoomSchedule::kPlanarSerialPixels);
  constexpr int32_t kFadeRows = CrossZoomSchedule::kFadeRows;
  constexpr int32_t kLumaBand = CrossZoomSchedule::kLumaBand;
  float* faded = s.faded.get();
  bool drawn = DrawPieces(spread, PieceCount(f.height, kFadeRows), [&](int32_t i) {
    const int32_t y0 = i * kFadeRows;
    ZoomFadePlane(call, f.toY.data + f.strideY * y0, f.fromY.data + f.strideY * y0,
                  f.strideY, f.width, std::min(kFadeRows, f.height - y0),
                  faded + static_cast<ptrdiff_t>(f.width) * y0);
  });
  ZoomFadedPlanes luma;
  luma.faded = faded;
  luma.width = f.width;
  const TileOrder chroma = ChromaOrder(f);
  std::atomic<bool> bandsHeld{true};
  drawn =
      drawn && DrawPieces(spread, PieceCount(f.height, kLumaBand), [&](int32_t i) {
        const int32_t firstRow = i * kLumaBand;
        const TileOrder band =
            LumaBandOrder(f, std::min(kLumaBand, f.height - firstRow));
        BandScratch scratch;
        if (!scratch.Take(f, band.height)) {
          bandsHeld = false;
          return;
        }
        uint32_t state =
            LeapRandState(firstState, static_cast<uint64_t>(firstRow) *
                                          static_cast<uint64_t>(f.width));
        DrawBandJitter(f, band, chroma, firstRow, &state, &scratch,
                       s.chromaDraws.get());
        DrawLumaBand(f, call, luma, band, firstRow, scratch.bandDraws.get());
      });
  if (!drawn || !bandsHeld) return false;
  drawn = DrawPieces(spread, PieceCount(f.chromaHeight, kFadeRows), [&](int32_t i) {
    const int32_t cy0 = i * kFadeRows;
    const ptrdiff_t row = f.strideU * cy0;
    ZoomFadePlanePair(call, f.toU.data + row, f.fromU.data + row, f.toV.data + row,
                      f.fromV.data + row, f.strideU, f.chromaWidth,
                      std::min(kFadeRows, f.chromaHeight - cy0),
                      faded + 2 * static_cast<ptrdiff_t>(f.chromaWidth) * cy0);
  });
  ZoomFadedPlanes chromaPlanes;
  chromaPlanes.count = 2;
  chromaPlanes.faded = faded;  // U and V interleaved, over the luma
  chromaPlanes.width = f.chromaWidth;
  chromaPlanes.shift = 1;
  const uint8_t* chromaDraws = s.chromaDraws.get();
  // Chroma rows cy below H / 2 are decided on the odd rows 2 cy + 1; at an
  // odd height the last one is decided on the last row.
  const int32_t oddRows = f.height / 2;
  return drawn && DrawPieces(spread, chroma.BandCount(), [&](int32_t i) {
           chroma.ForEachTileOfBand(i, [&](const TileOrder::Tile& tile) {
             const int32_t cx0 = tile.x0, columns = tile.columns, cy0 = tile.y0,
                           rows = tile.rows;
             const uint8_t* jitter = chromaDraws + tile.held;
             const int32_t odd = std::min(cy0 + rows, oddRows) - cy0;
             DrawChromaRuns(f, call, chromaPlanes, jitter, columns, cx0, columns,
                            cy0, odd, 2 * cy0 + 1, 2);
             if (odd < rows) {  // the last chroma row, at an odd height
               DrawChromaRuns(f, call, chromaPlanes, jitter + odd * columns, columns,
                              cx0, columns, cy0 + odd, 1, f.height - 1, 1);
             }
           });
         });
}

}  // namespace

// The curve's precision is the one it is defined with: the quotient and
// both powers are formed in double from the widened floats, with the
// integer constants taken as doubles too.
float ExpoInOut(float b, float c, float d, float t) {
  if (t == 0.0f) return b;
  if (t == d) return b + c;
  const double half = static_cast<double>(c) * 0.5;
  const float q =
      static_cast<float>(static_cast<double>(t) / (static_cast<double>(d) * 0.5));
  const double exponent = static_cast<double>(q) - 1.0;
  if (q < 1.0f) {
    return static_cast<float>(std::pow(2.0, exponent * 10.0) * half +
                              static_cast<double>(b));
  }
  return static_cast<float>((2.0 - std::pow(2.0, exponent * -10.0)) * half +
                            static_cast<double>(b));
}

CrossZoomValues CrossZoomValues::For(const TransParams& params) {
  return ForProgress(static_cast<float>(SmoothPosition(params) / params.duration));
}

CrossZoomValues CrossZoomValues::ForProgress(float h) {
  CrossZoomValues v;
  v.h = h;
  v.centerFactor = v.h * 0.5f + 0.25f;
  v.mix = ExpoInOut(0.0f, 1.0f, 1.0f, v.h);
  v.blur = static_cast<float>(
      0.0 - (std::cos(static_cast<double>(v.h) * kPi * 2.0) - 1.0) * 0.25);
  return v;
}

ZoomSample CrossZoomSampleAt(const CrossZoomValues& values, int32_t width,
                             int32_t height, int32_t x, int32_t y, int32_t r,
                             int32_t j) {
  const ZoomBlurCall call = BlurCallOf(values, width, height, kCrossZoomSamples);
  const ZoomSamplePosition s = ZoomSampleOf(call, x, y, r, j);
  return ZoomSample{s.col, s.row, s.weight};
}

ParallelCrossZoom::ParallelCrossZoom(const PackedViews& views,
                                     const CrossZoomValues& values)
    : PackedLoopBody(views),
      centerFactor(values.centerFactor),
      mix(values.mix),
      blur(values.blur),
      firstState(RuntimeRandState()) {}

void ParallelCrossZoom::operator()(const PixelRange& range) const {
  CrossZoomValues v;
  v.centerFactor = centerFactor;
  v.mix = mix;
  v.blur = blur;
  const int32_t width = fromView->cols;
  const ZoomBlurCall call =
      BlurCallOf(v, width, fromView->rows, kCrossZoomBodySamples);
  uint32_t state = LeapRandState(firstState, static_cast<uint64_t>(range.start));
  ForEachRowPiece(range.start, range.end, width,
                  [&](int32_t y, int32_t x0, int32_t x1) {
                    DrawPackedPiece(call, fromView->data, toView->data,
                                    fromView->step[0], y, x0, x1,
                                    ViewPixel(*outView, 0, y), &state);
                  });
}

}  // namespace erasefx

using namespace erasefx;

void TrCrossZoomYUV(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                    const TransParams* params) {
  PlanarFrames frames;
  if (!OpenPlanar(u"TrCrossZoomYUV", out, from, to, params, &frames)) return;
  const CrossZoomValues values = CrossZoomValues::For(*params);
  ZoomBlurCall call =
      BlurCallOf(values, frames.width, frames.height, kCrossZoomSamples);
  // (The packed kernels clamp every sample; only the planar ones use this.)
  call.inside = ZoomSamplesInside(call);
  ClearPlanar(frames);
  const uint32_t firstState = RuntimeRandState();
  if (DrawPlanarTiles(frames, call, firstState)) {
    SetRuntimeRandState(
        LeapRandState(firstState, static_cast<uint64_t>(frames.width) *
                                      static_cast<uint64_t>(frames.height)));
    return;
  }
  PlanarSources sources = SourcesOf(frames);
  uint32_t state = firstState;
  for (int32_t y = 0; y < frames.height; ++y) {
    DrawPlanarRow(frames, call, &sources, y, &state);
  }
  SetRuntimeRandState(state);
}

void TrCrossZoomRGB(ImageHandle out, ImageHandle from, ImageHandle to,
                    const TransParams* params) {
  PackedImages images;
  if (!OpenPacked(u"TrCrossZoomRGB", out, from, to, params, &images)) return;
  const CrossZoomValues values = CrossZoomValues::For(*params);
  // The loop runs over the "from" image's pixels while every image is
  // addressed with the output's geometry. Unless the two counts agree the
  // loop would leave the output or the "from" image, so the output then
  // stays cleared. When they agree every output byte is drawn below, and
  // clearing it first would change none of them.
  const int64_t outPixels = static_cast<int64_t>(images.width) * images.height;
  const int64_t fromPixels =
      static_cast<int64_t>(ImageGetWidth(from)) * ImageGetHeight(from);
  if (fromPixels != outPixels) {
    ClearPacked(images);
    return;
  }
  if (GoesParallel(fromPixels, kCrossZoomParallelThreshold) &&
      fromPixels <= INT32_MAX) {
    if (DrawInParallel<ParallelCrossZoom>(images, values,
                                          static_cast<int32_t>(fromPixels))) {
      // The bodies drew from leaps of the state; the calling thread's goes
      // on past all of the picture's draws.
      SetRuntimeRandState(
          LeapRandState(RuntimeRandState(), static_cast<uint64_t>(fromPixels)));
      return;
    }
    // The loop stopped part way: every pixel is drawn again here, from the
    // state the call began with (the bodies left it as it was).
  }
  DrawPackedSerial(images, values);
}
