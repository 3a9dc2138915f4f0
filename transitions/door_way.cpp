// DoorWay. Every output pixel follows one rule, stated in memory rows:
// a leaf pixel shows a stretched, shifted "from" pixel; otherwise the pixel
// shows the "to" frame reduced by `zoom` about the centre; beyond the edge
// of that picture that faces row 0 lies its reflection, compressed 1.2 times
// and fading from 0.4; everything else keeps the cleared background.
//
// Of the rule's values only the leaf's source row sy depends on both the
// column and the row. Everything else depends on one of them and is worked
// out once per call (DoorWayTables); a row is then drawn from the tables and
// one vector pass that finds sy for each pixel (ScaledIndices).
#include "transitions/door_way.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "frame/counts.h"
#include "frame/packed.h"
#include "frame/planar.h"
#include "frame/progress.h"
#include "frame/scaled_index.h"

namespace erasefx {
namespace {

// A NaN fails every test, so it falls through to the next step.
bool Within(float v, int32_t count) {
  return v >= 0.0f && v <= static_cast<float>(count - 1);
}

// rY, from the float mY in double, then converted.
float ReflectedRow(float mY, int32_t rows) {
  return static_cast<float>(static_cast<double>(mY) * -1.2 -
                            static_cast<double>(rows) * 0.02);
}

// The reflection's weight at rY: 1 - t + t x 0 formed in double from the
// float t and converted, then multiplied by the float opacity.
float ReflectionWeight(float rY, int32_t rows, float opacity) {
  const double t = static_cast<double>(rY / static_cast<float>(rows));
  return static_cast<float>(1.0 - t + t * 0.0) * opacity;
}

// Steps 3, 5 and 6 of the rule for a row: mY, and when it lies outside the
// picture, the mirrored row rY and its weight.
DoorWayRow RowOf(const DoorWayValues& v, int32_t y) {
  DoorWayRow row;
  const float mY = static_cast<float>(y - v.halfRows) * v.zoom +
                   static_cast<float>(v.halfRows);
  if (Within(mY, v.rows)) {
    row.kind = DoorWayRowKind::kTo;
    row.sourceRow = TruncToInt32(mY);
    return row;
  }
  const float rY = ReflectedRow(mY, v.rows);
  if (Within(rY, v.rows)) {
    row.kind = DoorWayRowKind::kReflection;
    row.sourceRow = TruncToInt32(rY);
    row.weight = ReflectionWeight(rY, v.rows, kDoorWayFactor);
  }
  return row;
}

// Steps 1 to 3 of the rule for a column.
void AddColumn(const DoorWayValues& v, DoorWayTables::LeafShift shift,
               int32_t x, DoorWayTables* t) {
  float scale = 0.0f;
  float centre = -1.0f;
  int32_t leafCol = 0;
  const float d =
      std::fabs(static_cast<float>(x) - v.centerX) * 2.0f - v.gap;
  if (d > 0.0f) {
    const float width = static_cast<float>(v.cols);
    const float s = width / (width + v.tiltWidth - d * v.tilt);
    const int32_t e = x > v.halfCols ? -v.halfCols : v.halfCols;
    const float sx =
        shift == DoorWayTables::LeafShift::kDouble
            ? static_cast<float>(static_cast<double>(e) * v.h +
                                 static_cast<double>(x))
            : static_cast<float>(e) * v.progress + static_cast<float>(x);
    if (Within(sx, v.cols)) {
      scale = s;
      centre = static_cast<float>(v.halfRows) * s;
      leafCol = TruncToInt32(sx);
    }
  }
  const float mX = static_cast<float>(x - v.halfCols) * v.zoom +
                   static_cast<float>(v.halfCols);
  t->leafScale.push_back(scale);
  t->leafCentre.push_back(centre);
  t->leafCol.push_back(leafCol);
  t->zoomCol.push_back(Within(mX, v.cols) ? TruncToInt32(mX) : -1);
}

// Columns are drawn this many at a time, their leaf rows kept on the stack.
constexpr int32_t kChunk = 512;  // even, so a chunk holds whole chroma blocks

// The leaf rows of columns x0 .. x0 + count - 1 in row y: trunc(sy), or -1
// where the pixel does not show "from".
void LeafRows(const DoorWayTables& t, int32_t rows, int32_t y, int32_t x0,
              int32_t count, int32_t* leafRow) {
  ScaledIndices(static_cast<float>(y), t.leafScale.data() + x0,
                t.leafCentre.data() + x0, count,
                static_cast<float>(rows - 1), leafRow);
}

// trunc(v x w + base) for every byte value v, the reflection of one row;
// `offset` is taken from v first (the planar chroma reflects about 128).
using ByteTable = std::array<uint8_t, 256>;
ByteTable ReflectionTable(float weight, int32_t offset, float base) {
  ByteTable table;
  for (int32_t v = 0; v < 256; ++v) {
    table[static_cast<size_t>(v)] = static_cast<uint8_t>(
        TruncToInt32(static_cast<float>(v - offset) * weight + base));
  }
  return table;
}

// ---- Packed ------------------------------------------------------------------

// Copies one 4-byte pixel.
inline void CopyPixel(const uint8_t* source, uint8_t* target) {
  std::memcpy(target, source, kBytesPerPixel);
}

// Columns x0 .. x1 - 1 of memory row y; every pixel is written, the
// background as 0 and the reflection over the cleared 0.
void DrawPackedPiece(const DoorWayTables& t, const PackedImages& images,
                     int32_t y, int32_t x0, int32_t x1) {
  const DoorWayRow& row = t.rows[static_cast<size_t>(y)];
  const uint8_t* toRow =
      images.to + images.rowSize * static_cast<size_t>(row.sourceRow);
  ByteTable reflect{};
  if (row.kind == DoorWayRowKind::kReflection) {
    reflect = ReflectionTable(row.weight, 0, 0.0f);
  }
  uint8_t* out = images.out + images.rowSize * static_cast<size_t>(y);
  int32_t leafRow[kChunk];
  for (int32_t start = x0; start < x1; start += kChunk) {
    const int32_t count = std::min(kChunk, x1 - start);
    LeafRows(t, images.height, y, start, count, leafRow);
    for (int32_t i = 0; i < count; ++i) {
      const int32_t x = start + i;
      uint8_t* target = out + static_cast<size_t>(x) * kBytesPerPixel;
      const int32_t r = leafRow[i];
      if (r >= 0) {
        CopyPixel(images.from + images.rowSize * static_cast<size_t>(r) +
                      static_cast<size_t>(t.leafCol[x]) * kBytesPerPixel,
                  target);
        continue;
      }
      const int32_t col = t.zoomCol[x];
      if (col < 0 || row.kind == DoorWayRowKind::kNone) {
        std::memset(target, 0, kBytesPerPixel);
        continue;
      }
      const uint8_t* source = toRow + static_cast<size_t>(col) * kBytesPerPixel;
      if (row.kind == DoorWayRowKind::kTo) {
        CopyPixel(source, target);
      } else {
        for (int32_t b = 0; b < kBytesPerPixel; ++b) target[b] = reflect[source[b]];
      }
    }
  }
}

// ---- Planar ------------------------------------------------------------------

// One row of a planar chunk: its leaf rows and what the rule gives it.
struct PlanarRowState {
  int32_t y = 0;
  const DoorWayRow* row = nullptr;
  const uint8_t* toY = nullptr;  // the "to" luma row it reads
  const int32_t* leafRow = nullptr;
  const ByteTable* lumaReflection = nullptr;
  const ByteTable* chromaReflection = nullptr;
};

// The luma of columns x0 .. x0 + count - 1 of one row. Background pixels
// keep the cleared 16; the reflection adds to it.
void DrawPlanarLuma(const PlanarFrames& f, const DoorWayTables& t,
                    const PlanarRowState& s, int32_t x0, int32_t count) {
  uint8_t* __restrict out = f.outY.Row(s.y) + x0;
  const uint8_t* __restrict from = f.fromY.data;
  const ptrdiff_t stride = f.fromY.stride;
  const int32_t* __restrict leafRow = s.leafRow;
  const int32_t* __restrict leafCol = t.leafCol.data() + x0;
  const int32_t* __restrict zoomCol = t.zoomCol.data() + x0;
  const uint8_t* __restrict to = s.toY;
  const DoorWayRowKind kind = s.row->kind;
  const uint8_t* __restrict reflect = s.lumaReflection->data();
  for (int32_t i = 0; i < count; ++i) {
    const int32_t r = leafRow[i];
    if (r >= 0) {
      out[i] = from[stride * r + leafCol[i]];
      continue;
    }
    const int32_t col = zoomCol[i];
    if (col < 0 || kind == DoorWayRowKind::kNone) continue;
    out[i] = kind == DoorWayRowKind::kTo ? to[col] : reflect[to[col]];
  }
}

// The chroma pixel (x, s.y) gives its block, if it is not background.
bool PixelChroma(const PlanarFrames& f, const DoorWayTables& t,
                 const PlanarRowState& s, int32_t x, int32_t x0, uint8_t* u,
                 uint8_t* v) {
  const int32_t r = s.leafRow[x - x0];
  if (r >= 0) {
    const int32_t col = t.leafCol[static_cast<size_t>(x)] / 2;
    *u = f.fromU.Row(r / 2)[col];
    *v = f.fromV.Row(r / 2)[col];
    return true;
  }
  const int32_t col = t.zoomCol[static_cast<size_t>(x)];
  if (col < 0 || s.row->kind == DoorWayRowKind::kNone) return false;
  const int32_t sourceRow = s.row->sourceRow / 2;
  const uint8_t su = f.toU.Row(sourceRow)[col / 2];
  const uint8_t sv = f.toV.Row(sourceRow)[col / 2];
  if (s.row->kind == DoorWayRowKind::kTo) {
    *u = su;
    *v = sv;
  } else {
    *u = (*s.chromaReflection)[su];
    *v = (*s.chromaReflection)[sv];
  }
  return true;
}

// The chroma blocks of columns x0 .. x0 + count - 1 (x0 even) of the block
// row holding `top` and, unless the picture ends first, `bottom`. Every
// copied or reflected pixel overwrites its block's sample, so the block
// takes the last such pixel in visiting order; with none it keeps 128.
void DrawPlanarChroma(const PlanarFrames& f, const DoorWayTables& t,
                      const PlanarRowState& top, const PlanarRowState* bottom,
                      int32_t x0, int32_t count) {
  uint8_t* outU = f.outU.Row(top.y / 2);
  uint8_t* outV = f.outV.Row(top.y / 2);
  for (int32_t x = x0; x < x0 + count; x += 2) {
    const bool pair = x + 1 < x0 + count;
    uint8_t* u = outU + x / 2;
    uint8_t* v = outV + x / 2;
    if (bottom != nullptr) {
      if (pair && PixelChroma(f, t, *bottom, x + 1, x0, u, v)) continue;
      if (PixelChroma(f, t, *bottom, x, x0, u, v)) continue;
    }
    if (pair && PixelChroma(f, t, top, x + 1, x0, u, v)) continue;
    PixelChroma(f, t, top, x, x0, u, v);
  }
}

// The reflection tables of a planar row, when it reflects.
struct PlanarReflection {
  ByteTable luma{};
  ByteTable chroma{};

  explicit PlanarReflection(const DoorWayRow& row) {
    if (row.kind != DoorWayRowKind::kReflection) return;
    luma = ReflectionTable(row.weight, 0, static_cast<float>(kVideoBlackY));
    chroma = ReflectionTable(row.weight, kVideoBlackChroma,
                             static_cast<float>(kVideoBlackChroma));
  }
};

// Rows y and y + 1 (when there is one), which share their chroma.
void DrawPlanarRowPair(const PlanarFrames& f, const DoorWayTables& t,
                       int32_t y) {
  const bool hasBottom = y + 1 < f.height;
  PlanarRowState states[2];
  const PlanarReflection reflections[2] = {
      PlanarReflection(t.rows[static_cast<size_t>(y)]),
      PlanarReflection(t.rows[static_cast<size_t>(hasBottom ? y + 1 : y)])};
  int32_t leafRows[2][kChunk];
  for (int32_t k = 0; k < 2; ++k) {
    PlanarRowState& s = states[k];
    s.y = hasBottom ? y + k : y;
    s.row = &t.rows[static_cast<size_t>(s.y)];
    s.toY = f.toY.Row(s.row->sourceRow);
    s.leafRow = leafRows[k];
    s.lumaReflection = &reflections[k].luma;
    s.chromaReflection = &reflections[k].chroma;
  }
  for (int32_t x0 = 0; x0 < f.width; x0 += kChunk) {
    const int32_t count = std::min(kChunk, f.width - x0);
    for (int32_t k = 0; k < (hasBottom ? 2 : 1); ++k) {
      LeafRows(t, f.height, states[k].y, x0, count, leafRows[k]);
      DrawPlanarLuma(f, t, states[k], x0, count);
    }
    DrawPlanarChroma(f, t, states[0], hasBottom ? &states[1] : nullptr, x0,
                     count);
  }
}

}  // namespace

DoorWayValues DoorWayValues::For(int32_t width, int32_t height,
                                 const TransParams& params) {
  DoorWayValues v;
  v.h = SmoothPosition(params) / params.duration;
  v.progress = static_cast<float>(v.h);
  v.gap = static_cast<float>(static_cast<double>(width) * v.h);
  const double tilt = v.h * static_cast<double>(kDoorWayFactor);
  v.tiltWidth = static_cast<float>(tilt * static_cast<double>(width));
  v.tilt = static_cast<float>(tilt);
  const float a = static_cast<float>(1.0 - v.h);
  // 1 - a + a x 3, the sum formed in double from the float a and the float
  // product a x 3 (in float, 1 - a would land a step off for some h).
  v.zoom = static_cast<float>(1.0 - static_cast<double>(a) +
                              static_cast<double>(a * 3.0f));
  v.cols = width;
  v.rows = height;
  v.halfCols = width >> 1;
  v.halfRows = height >> 1;
  v.centerX = static_cast<float>(static_cast<double>(width) * 0.5);
  return v;
}

DoorWayTables DoorWayTables::For(const DoorWayValues& values, LeafShift shift) {
  DoorWayTables t;
  const size_t cols = static_cast<size_t>(std::max(values.cols, 0));
  t.leafScale.reserve(cols);
  t.leafCentre.reserve(cols);
  t.leafCol.reserve(cols);
  t.zoomCol.reserve(cols);
  for (int32_t x = 0; x < values.cols; ++x) AddColumn(values, shift, x, &t);
  t.rows.reserve(static_cast<size_t>(std::max(values.rows, 0)));
  for (int32_t y = 0; y < values.rows; ++y) t.rows.push_back(RowOf(values, y));
  return t;
}

ParallelDoorWay::ParallelDoorWay(const PackedViews& views,
                                 const DoorWayValues& values)
    : PackedLoopBody(views),
      progress(values.progress),
      gap(values.gap),
      tiltWidth(values.tiltWidth),
      tilt(values.tilt),
      zoom(values.zoom),
      rows(views.out.rows),
      cols(views.out.cols),
      step(static_cast<int32_t>(views.out.step[0])),
      halfCols(cols >> 1),
      halfRows(rows >> 1),
      centerX(static_cast<float>(static_cast<double>(cols) * 0.5)),
      tables(DoorWayTables::For(values, DoorWayTables::LeafShift::kSingle)) {}

void ParallelDoorWay::operator()(const cv::Range& range) const {
  PackedImages images;
  images.width = cols;
  images.height = rows;
  images.rowSize = static_cast<size_t>(step);
  images.out = outView->data;
  images.from = fromView->data;
  images.to = toView->data;
  ForEachRowPiece(range.start, range.end, cols,
                  [&](int32_t y, int32_t x0, int32_t x1) {
                    DrawPackedPiece(tables, images, y, x0, x1);
                  });
}

void BlendReflection(const cv::Point2f& point, const float* opacity,
                     int32_t rows, int32_t cols, int32_t step,
                     const uint8_t* source, uint8_t* target) {
  const float rY = ReflectedRow(point.y, rows);
  if (!Within(point.x, cols) || !Within(rY, rows)) return;
  const float weight = ReflectionWeight(rY, rows, *opacity);
  const uint8_t* pixel = source +
                         static_cast<size_t>(step) *
                             static_cast<size_t>(TruncToInt32(rY)) +
                         static_cast<size_t>(TruncToInt32(point.x)) *
                             kBytesPerPixel;
  for (int32_t byte = 0; byte < kBytesPerPixel; ++byte) {
    target[byte] = static_cast<uint8_t>(TruncToInt32(
        static_cast<float>(pixel[byte]) * weight +
        static_cast<float>(target[byte])));
  }
}

void DrawDoorWaySerial(const PackedImages& images, const DoorWayValues& values) {
  const DoorWayTables tables =
      DoorWayTables::For(values, DoorWayTables::LeafShift::kDouble);
  for (int32_t y = 0; y < images.height; ++y) {
    DrawPackedPiece(tables, images, y, 0, images.width);
  }
}

}  // namespace erasefx

using namespace erasefx;

void TrDoorWayYUV(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                  const TransParams* params) {
  PlanarFrames frames;
  if (!OpenPlanar(out, from, to, &frames)) return;
  const DoorWayValues values =
      DoorWayValues::For(frames.width, frames.height, *params);
  const DoorWayTables tables =
      DoorWayTables::For(values, DoorWayTables::LeafShift::kDouble);
  ClearPlanar(frames);
  for (int32_t y = 0; y < frames.height; y += 2) {
    DrawPlanarRowPair(frames, tables, y);
  }
}

void TrDoorWayRGB(ImageHandle out, ImageHandle from, ImageHandle to,
                  const TransParams* params) {
  PackedImages images;
  if (!OpenPacked(out, from, to, &images)) return;
  const DoorWayValues values =
      DoorWayValues::For(images.width, images.height, *params);
  const int64_t pixels = static_cast<int64_t>(images.width) * images.height;
  if (GoesParallel(pixels, kDoorWayParallelThreshold) &&
      pixels <= INT32_MAX) {
    // The loop body writes every pixel it draws, background included.
    if (DrawInParallel<ParallelDoorWay>(images, values,
                                        static_cast<int32_t>(pixels))) {
      return;
    }
    // The loop stopped part way: the serial path below draws the whole
    // picture again.
  }
  ClearPacked(images);
  DrawDoorWaySerial(images, values);
}
