// DoorWay. Every output pixel follows one rule, stated in memory rows:
// a leaf pixel shows a stretched, shifted "from" pixel; otherwise the pixel
// shows the "to" frame reduced by `zoom` about the centre; beyond the edge
// of that picture that faces row 0 lies its reflection, compressed 1.2 times
// and fading from 0.4; everything else keeps the cleared background.
//
// Of the rule's values only the leaf's source row sy depends on both the
// column and the row. Everything else depends on one of them and is worked
// out once per call (DoorWayTables). A row is drawn as a few segments: runs
// of "from" pixels that share their source row, found by one vector pass
// over sy and its breaks (ScaledIndexRuns), are block copies; the "to" picture and
// its reflection read one source row through the column table.
//
// Its plain reading, pixel by pixel: tests/reference/door_way_reference.cpp.
// The rule's per-call values are DoorWayValues (door_way_body.h); how the
// work is laid out is DoorWaySchedule below.
#include "transitions/door_way.h"
#include "transitions/door_way_body.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "frame/counts.h"
#include "frame/packed.h"
#include "frame/planar.h"
#include "frame/progress.h"
#include "frame/rows.h"
#include "kernels/byte_scale.h"
#include "kernels/scaled_runs.h"
#include "kernels/shuffle_gather.h"

namespace erasefx {

// How the work is laid out, not what it computes: no value here changes a
// byte of the output.
struct DoorWaySchedule {
  // Leaf rows are found this many columns at a time, on the stack.
  static constexpr int32_t kChunk = 512;
  // Runs of "from" pixels read short pieces of scattered source rows, which
  // no hardware prefetcher foresees; each run asks for the piece the row
  // pair this many rows on will read.
  static constexpr int32_t kPrefetchRows = 2;
};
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
  const float mY =
      static_cast<float>(y - v.halfRows) * v.zoom + static_cast<float>(v.halfRows);
  if (Within(mY, v.rows)) {
    row.kind = DoorWayRowKind::kTo;
    row.sourceRow = TruncFloatToInt32(mY);
    return row;
  }
  const float rY = ReflectedRow(mY, v.rows);
  if (Within(rY, v.rows)) {
    row.kind = DoorWayRowKind::kReflection;
    row.sourceRow = TruncFloatToInt32(rY);
    row.weight = ReflectionWeight(rY, v.rows, kDoorWayFactor);
  }
  return row;
}

// d, and so s and halfRows * s, are the same at columns x and W - x: their
// distances from centerX agree. Where column W - x lies left of x and both
// hold the very same bits of s and halfRows * s, every row gives them the
// same leaf row. Column x's own values are the last ones added.
bool MirrorsEarlierColumn(const DoorWayTables& t, int32_t cols, int32_t x) {
  if (cols - x >= x) return false;
  const size_t at = static_cast<size_t>(x);
  const size_t mirror = static_cast<size_t>(cols - x);
  const auto same = [](float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
  };
  return same(t.leafScale[mirror], t.leafScale[at]) &&
         same(t.leafCentre[mirror], t.leafCentre[at]);
}

// Steps 1 to 3 of the rule for a column.
void AddColumn(const DoorWayValues& v, DoorWayTables::LeafShift shift, int32_t x,
               DoorWayTables* t) {
  float scale = 0.0f;
  float centre = -1.0f;
  int32_t leafCol = 0;
  bool mayShowFrom = false;
  const float d = std::fabs(static_cast<float>(x) - v.centerX) * 2.0f - v.gap;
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
      leafCol = TruncFloatToInt32(sx);
      mayShowFrom = true;
    }
  }
  const float mX =
      static_cast<float>(x - v.halfCols) * v.zoom + static_cast<float>(v.halfCols);
  t->leafScale.push_back(scale);
  t->leafCentre.push_back(centre);
  const int32_t zoomCol = Within(mX, v.cols) ? TruncFloatToInt32(mX) : -1;
  t->leafCol.push_back(leafCol);
  t->zoomCol.push_back(zoomCol);
  const DoorWayColumnKind kind = mayShowFrom    ? DoorWayColumnKind::kLeaf
                                 : zoomCol >= 0 ? DoorWayColumnKind::kZoom
                                                : DoorWayColumnKind::kNone;
  // A leaf span also ends where leafCol - x changes, so that the "from"
  // pixels of a run read consecutive source columns, and where columns
  // start or stop mirroring earlier ones.
  const bool mirrored =
      kind == DoorWayColumnKind::kLeaf && MirrorsEarlierColumn(*t, v.cols, x);
  const bool offsetBreaks =
      kind == DoorWayColumnKind::kLeaf && x > 0 &&
      t->leafCol[static_cast<size_t>(x - 1)] - (x - 1) != leafCol - x;
  if (t->spans.empty() || t->spans.back().kind != kind ||
      t->spans.back().mirrored != mirrored || offsetBreaks) {
    t->spans.push_back(DoorWayColumnSpan{x, x, kind, mirrored});
  }
  t->spans.back().end = x + 1;
}

constexpr int32_t kChunk = DoorWaySchedule::kChunk;

// trunc(v x w + base) for every byte value v, the reflection of one row;
// `offset` is taken from v first (the planar chroma reflects about 128).
ByteTable ReflectionTable(float weight, int32_t offset, float base) {
  ByteTable table;
  FillScaledByteTable(weight, offset, base, &table);
  return table;
}

// Columns start .. end - 1 of a row that take their value from one source.
enum class SegmentSource : uint8_t { kFrom, kTo, kReflection };

struct Segment {
  int32_t start;
  int32_t end;
  SegmentSource source;
  int32_t sourceRow;  // the "from" row of a run, or the row's "to" row
};

// The segments of columns x0 .. x1 - 1 of row y, left to right; columns
// between them keep the background. A "from" segment is a run of pixels
// with one source row whose columns follow one another (leafCol - x
// agrees); "to" and reflection segments read their columns through zoomCol.
class RowSegments {
 public:
  void Find(const DoorWayTables& t, int32_t rows, int32_t y, int32_t x0,
            int32_t x1) {
    items_.clear();
    runs_.clear();
    const DoorWayRow& row = t.rows[static_cast<size_t>(y)];
    for (const DoorWayColumnSpan& span : t.spans) {
      const int32_t start = std::max(span.start, x0);
      const int32_t end = std::min(span.end, x1);
      if (start >= end) continue;
      if (span.kind == DoorWayColumnKind::kZoom) {
        AddZoomed(row, start, end);
      } else if (span.kind == DoorWayColumnKind::kLeaf) {
        const int32_t mirroredEnd =
            span.mirrored ? AddMirroredRuns(t, row, start, end) : start;
        for (int32_t c = mirroredEnd; c < end; c += kChunk) {
          AddLeafChunk(t, row, rows, y, c, std::min(kChunk, end - c));
        }
      }
    }
  }

  const std::vector<Segment>& items() const { return items_; }

 private:
  // Pixels that are not "from" show the "to" row or its reflection where
  // mX lies inside the picture; neighbours of that kind form one segment.
  void AddZoomed(const DoorWayRow& row, int32_t start, int32_t end) {
    if (row.kind == DoorWayRowKind::kNone) return;
    const SegmentSource source = row.kind == DoorWayRowKind::kTo
                                     ? SegmentSource::kTo
                                     : SegmentSource::kReflection;
    if (!items_.empty() && items_.back().end == start &&
        items_.back().source == source) {
      items_.back().end = end;
      return;
    }
    Add(start, end, source, row.sourceRow);
  }

  // Leaf columns c .. c + count - 1: runs of "from" pixels, and single
  // pixels whose sy lies outside the picture, which fall through to the
  // zoomed "to" position like any other column.
  void AddLeafChunk(const DoorWayTables& t, const DoorWayRow& row, int32_t rows,
                    int32_t y, int32_t c, int32_t count) {
    // A run ends where the leaf row changes; leafCol - x is the same over
    // the whole span.
    const int32_t breaks =
        ScaledIndexRuns(static_cast<float>(y), t.leafScale.data() + c,
                        t.leafCentre.data() + c, count, static_cast<float>(rows - 1),
                        leafRow_, breaks_);
    breaks_[breaks] = count;
    for (int32_t k = 0, i = 0; k <= breaks; i = breaks_[k++]) {
      const int32_t end = breaks_[k];
      runs_.push_back(LeafRun{c + i, c + end, leafRow_[i]});
      AddLeafRun(t, row, c + i, c + end, leafRow_[i]);
    }
  }

  // Leaf columns start .. end - 1 with the leaf row leafRow.
  void AddLeafRun(const DoorWayTables& t, const DoorWayRow& row, int32_t start,
                  int32_t end, int32_t leafRow) {
    if (leafRow >= 0) {
      Add(start, end, SegmentSource::kFrom, leafRow);
      return;
    }
    for (int32_t x = start; x < end; ++x) {
      if (t.zoomCol[static_cast<size_t>(x)] >= 0) AddZoomed(row, x, x + 1);
    }
  }

  // Columns x of a mirrored span have the leaf row of column W - x, found
  // earlier in this row: the runs found there, mirrored. Returns where the
  // runs found run out (end, unless the row was found only in part).
  int32_t AddMirroredRuns(const DoorWayTables& t, const DoorWayRow& row,
                          int32_t start, int32_t end) {
    const int32_t cols = static_cast<int32_t>(t.leafCol.size());
    // The last run starting at or before column W - start.
    auto run = std::upper_bound(runs_.begin(), runs_.end(), cols - start,
                                [](int32_t column, const LeafRun& r) {
                                  return column < r.start;
                                });
    int32_t x = start;
    while (x < end && run != runs_.begin()) {
      --run;
      if (cols - x >= run->end) break;  // the mirror column was not found
      // Columns up to W - run.start mirror into this run.
      const int32_t runEnd = std::min(end, cols - run->start + 1);
      AddLeafRun(t, row, x, runEnd, run->row);
      x = runEnd;
    }
    return x;
  }

  // Fields are written in place: a segment built aside and copied in as a
  // whole would be read back before its parts have left the store queue.
  void Add(int32_t start, int32_t end, SegmentSource source, int32_t sourceRow) {
    items_.emplace_back();
    Segment& s = items_.back();
    s.start = start;
    s.end = end;
    s.source = source;
    s.sourceRow = sourceRow;
  }

  // A run of leaf columns start .. end - 1 with one leaf row.
  struct LeafRun {
    int32_t start;
    int32_t end;
    int32_t row;
  };

  std::vector<Segment> items_;
  std::vector<LeafRun> runs_;  // the runs found in this row, left to right
  int32_t leafRow_[kChunk];
  // The run breaks of a chunk, then its end.
  int32_t breaks_[kChunk + kScaledRunsSlack];
};

// ---- Packed ------------------------------------------------------------------

// Columns x0 .. x1 - 1 of memory row y; every pixel is written, the
// background as 0 and the reflection over the cleared 0.
void DrawPackedPiece(const DoorWayTables& t, const PackedImages& images, int32_t y,
                     int32_t x0, int32_t x1, RowSegments* segments) {
  const DoorWayRow& row = t.rows[static_cast<size_t>(y)];
  ByteTable reflect{};
  if (row.kind == DoorWayRowKind::kReflection) {
    reflect = ReflectionTable(row.weight, 0, 0.0f);
  }
  uint8_t* out = images.out + images.rowSize * static_cast<size_t>(y);
  const auto pixel = [](auto* base, int32_t x) {
    return base + static_cast<size_t>(x) * kBytesPerPixel;
  };
  const auto clear = [&](int32_t from, int32_t to) {
    std::memset(pixel(out, from), 0,
                static_cast<size_t>(to - from) * kBytesPerPixel);
  };
  segments->Find(t, images.height, y, x0, x1);
  int32_t drawn = x0;
  for (const Segment& s : segments->items()) {
    clear(drawn, s.start);
    drawn = s.end;
    if (s.source == SegmentSource::kFrom) {
      const uint8_t* source =
          images.from + images.rowSize * static_cast<size_t>(s.sourceRow);
      CopyShortRun(pixel(out, s.start),
                   pixel(source, t.leafCol[static_cast<size_t>(s.start)]),
                   static_cast<size_t>(s.end - s.start) * kBytesPerPixel);
      continue;
    }
    const uint8_t* toRow =
        images.to + images.rowSize * static_cast<size_t>(s.sourceRow);
    const int32_t* zoomCol = t.zoomCol.data();
    if (s.source == SegmentSource::kTo) {
      for (int32_t x = s.start; x < s.end; ++x) {
        std::memcpy(pixel(out, x), pixel(toRow, zoomCol[x]), kBytesPerPixel);
      }
    } else {
      for (int32_t x = s.start; x < s.end; ++x) {
        const uint8_t* source = pixel(toRow, zoomCol[x]);
        uint8_t* target = pixel(out, x);
        for (int32_t b = 0; b < kBytesPerPixel; ++b) target[b] = reflect[source[b]];
      }
    }
  }
  clear(drawn, x1);
}

// ---- Planar ------------------------------------------------------------------

// The "to" picture's luma columns and chroma blocks, gathered through
// shuffles planned once per call.
struct PlanarGathers {
  ShuffleGather luma;
  ShuffleGather chroma;

  PlanarGathers(const PlanarFrames& f, const DoorWayTables& t) {
    luma.Build(t.zoomCol.data(), static_cast<int32_t>(t.zoomCol.size()), f.width);
    // Blocks whose odd pixel lies outside the picture are never gathered.
    std::vector<int32_t> blockCol(t.zoomChromaCol);
    for (size_t b = 0; b < blockCol.size(); ++b) {
      if (t.zoomCol[2 * b + 1] < 0) blockCol[b] = -1;
    }
    chroma.Build(blockCol.data(), static_cast<int32_t>(blockCol.size()),
                 f.chromaWidth);
  }
};

// The reflection of a planar row, applied to its gathered "to" samples in
// place: trunc(v x w + 16) for luma, trunc((v - 128) x w + 128) for chroma,
// as the reflection tables of the packed rows compute their entries.
struct PlanarReflection {
  float weight = 0.0f;

  explicit PlanarReflection(const DoorWayRow& row) : weight(row.weight) {}

  void Luma(int32_t count, uint8_t* bytes) const {
    ScaleBytes(weight, 0, static_cast<float>(kVideoBlackY), count, bytes);
  }
  void Chroma(int32_t count, uint8_t* bytes) const {
    ScaleBytes(weight, kVideoBlackChroma, static_cast<float>(kVideoBlackChroma),
               count, bytes);
  }
};

constexpr int32_t kPrefetchRows = DoorWaySchedule::kPrefetchRows;

inline void PrefetchRead(const uint8_t* address) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address, 0, 3);
#else
  (void)address;
#endif
}

// The luma of one row's segments. Background pixels keep the cleared 16;
// the reflection adds to it.
void DrawPlanarLuma(const PlanarFrames& f, const DoorWayTables& t,
                    const ShuffleGather& gather, int32_t y,
                    const std::vector<Segment>& segments,
                    const PlanarReflection& reflection) {
  uint8_t* out = f.outY.Row(y);
  // The clear of the row, Y 16 over its strideY bytes, written only where
  // no segment lies.
  const auto clear = [out](int32_t from, int32_t to) {
    if (from < to)
      std::memset(out + from, kVideoBlackY, static_cast<size_t>(to - from));
  };
  int32_t drawn = 0;
  for (const Segment& s : segments) {
    clear(drawn, s.start);
    drawn = s.end;
    if (s.source == SegmentSource::kFrom) {
      const uint8_t* source =
          f.fromY.Row(s.sourceRow) + t.leafCol[static_cast<size_t>(s.start)];
      CopyShortRun(out + s.start, source, static_cast<size_t>(s.end - s.start));
      // The next row pair reads about two source rows further on.
      if (s.sourceRow + kPrefetchRows < f.height) {
        PrefetchRead(source + kPrefetchRows * f.fromY.stride);
      }
      continue;
    }
    const uint8_t* toRow = f.toY.Row(s.sourceRow);
    gather.Gather(toRow, s.start, s.end, out);
    if (s.source == SegmentSource::kReflection) {
      reflection.Luma(s.end - s.start, out + s.start);
    }
  }
  clear(drawn, f.strideY);
}

// Leaf offset leafCol - x of a "from" segment.
int32_t OffsetOf(const DoorWayTables& t, const Segment& s) {
  return t.leafCol[static_cast<size_t>(s.start)] - s.start;
}

// The segment at `it`, and when it copies "from", joined with the "from"
// segments right after it that read the same chroma row with the same
// offset: their blocks read the same chroma samples whichever of them a
// block's last pixel lies in. `it` is left on the last segment joined.
Segment MergedChromaRun(const DoorWayTables& t,
                        std::vector<Segment>::const_iterator& it,
                        std::vector<Segment>::const_iterator end) {
  Segment s = *it;
  if (s.source != SegmentSource::kFrom) return s;
  const int32_t offset = OffsetOf(t, s);
  for (auto next = it + 1;
       next != end && next->source == SegmentSource::kFrom && next->start == s.end &&
       next->sourceRow / 2 == s.sourceRow / 2 && OffsetOf(t, *next) == offset;
       ++next) {
    s.end = next->end;
    it = next;
  }
  return s;
}

// Every copied or reflected pixel overwrites its block's chroma sample, so
// a block shows the last such pixel in visiting order. Painting a row's
// segments in order over blocks b0 .. b1 - 1 does just that: within a
// segment each block takes its last pixel there, min(2b + 1, end - 1).
void PaintPlanarChroma(const PlanarFrames& f, const DoorWayTables& t,
                       const ShuffleGather& gather, int32_t y,
                       const std::vector<Segment>& segments,
                       const PlanarReflection& reflection, int32_t b0, int32_t b1) {
  uint8_t* outU = f.outU.Row(y / 2);
  uint8_t* outV = f.outV.Row(y / 2);
  // The segments lie left to right: those before b0 are skipped at once,
  // and the first one beyond b1 - 1 ends the painting.
  const auto begin =
      std::partition_point(segments.begin(), segments.end(),
                           [b0](const Segment& s) { return (s.end - 1) / 2 < b0; });
  for (auto it = begin; it != segments.end() && it->start / 2 < b1; ++it) {
    const Segment s = MergedChromaRun(t, it, segments.end());
    const int32_t first = std::max(s.start / 2, b0);
    const int32_t last = std::min((s.end - 1) / 2, b1 - 1);
    if (first > last) continue;
    if (s.source == SegmentSource::kFrom) {
      // Source columns follow one another, so the blocks whose odd pixel
      // lies in the run read consecutive chroma samples.
      const int32_t row = s.sourceRow / 2;
      const int32_t offset = t.leafCol[static_cast<size_t>(s.start)] - s.start;
      // The blocks up to pairsEnd have 2b + 1 <= end - 1.
      const int32_t pairsEnd = s.end >= 2 ? std::min(last, (s.end - 2) / 2) : -1;
      if (first <= pairsEnd) {
        const int32_t col = (offset + 2 * first + 1) / 2;
        const size_t n = static_cast<size_t>(pairsEnd - first + 1);
        CopyShortRun(outU + first, f.fromU.Row(row) + col, n);
        CopyShortRun(outV + first, f.fromV.Row(row) + col, n);
        // The next row pair reads about one chroma row further on.
        if (row + 1 < f.chromaHeight) {
          PrefetchRead(f.fromU.Row(row + 1) + col);
          PrefetchRead(f.fromV.Row(row + 1) + col);
        }
      }
      for (int32_t b = std::max(first, pairsEnd + 1); b <= last; ++b) {
        const int32_t col = (offset + s.end - 1) / 2;
        outU[b] = f.fromU.Row(row)[col];
        outV[b] = f.fromV.Row(row)[col];
      }
      continue;
    }
    // The blocks before the segment's last pixel read through the block
    // table; a last block whose odd pixel lies beyond the segment reads the
    // segment's last pixel.
    const int32_t row = s.sourceRow / 2;
    const int32_t pairsEnd = s.end >= 2 ? std::min(last, (s.end - 2) / 2) : -1;
    const int32_t pairs = std::max(0, pairsEnd - first + 1);
    gather.Gather(f.toU.Row(row), first, first + pairs, outU);
    gather.Gather(f.toV.Row(row), first, first + pairs, outV);
    for (int32_t b = first + pairs; b <= last; ++b) {
      const int32_t col = t.zoomCol[static_cast<size_t>(s.end - 1)] / 2;
      outU[b] = f.toU.Row(row)[col];
      outV[b] = f.toV.Row(row)[col];
    }
    if (s.source == SegmentSource::kReflection) {
      reflection.Chroma(last - first + 1, outU + first);
      reflection.Chroma(last - first + 1, outV + first);
    }
  }
}

// Rows y and y + 1 (when there is one), which share their chroma.
class PlanarRowPair {
 public:
  explicit PlanarRowPair(const PlanarGathers& gathers) : gathers_(gathers) {}

  void Draw(const PlanarFrames& f, const DoorWayTables& t, int32_t y) {
    const bool hasBottom = y + 1 < f.height;
    ClearChromaRow(f, y);
    const PlanarReflection topReflection(t.rows[static_cast<size_t>(y)]);
    top_.Find(t, f.height, y, 0, f.width);
    DrawPlanarLuma(f, t, gathers_.luma, y, top_.items(), topReflection);
    const int32_t blocks = f.chromaWidth;
    if (!hasBottom) {
      PaintPlanarChroma(f, t, gathers_.chroma, y, top_.items(), topReflection, 0,
                        blocks);
      return;
    }
    const PlanarReflection bottomReflection(t.rows[static_cast<size_t>(y + 1)]);
    bottom_.Find(t, f.height, y + 1, 0, f.width);
    DrawPlanarLuma(f, t, gathers_.luma, y + 1, bottom_.items(), bottomReflection);
    // The bottom row decides every block it has a pixel in; the top row only
    // the blocks that lie wholly in the bottom row's background.
    int32_t covered = 0;
    for (const Segment& s : bottom_.items()) {
      PaintTopInGap(f, t, y, topReflection, covered, s.start);
      covered = s.end;
    }
    PaintTopInGap(f, t, y, topReflection, covered, f.width);
    PaintPlanarChroma(f, t, gathers_.chroma, y + 1, bottom_.items(),
                      bottomReflection, 0, blocks);
  }

 private:
  // The clear of the chroma, done row by row just before each row is
  // painted, while the row is still in the cache: U and V 128 over strideU
  // bytes of the chroma row. The luma rows clear their gaps as they are
  // drawn.
  static void ClearChromaRow(const PlanarFrames& f, int32_t y) {
    const size_t chromaBytes = static_cast<size_t>(f.strideU);
    std::memset(f.outU.Row(y / 2), kVideoBlackChroma, chromaBytes);
    std::memset(f.outV.Row(y / 2), kVideoBlackChroma, chromaBytes);
  }

  // The blocks whose pixels of the bottom row all lie in g0 .. g1 - 1.
  void PaintTopInGap(const PlanarFrames& f, const DoorWayTables& t, int32_t y,
                     const PlanarReflection& reflection, int32_t g0, int32_t g1) {
    if (g0 >= g1) return;
    const int32_t b0 = (g0 + 1) / 2;
    const int32_t b1 = g1 == f.width ? f.chromaWidth : g1 / 2;
    if (b0 < b1) {
      PaintPlanarChroma(f, t, gathers_.chroma, y, top_.items(), reflection, b0, b1);
    }
  }

  const PlanarGathers& gathers_;
  RowSegments top_;
  RowSegments bottom_;
};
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
  // The chroma column of each block's odd pixel (only read where that
  // pixel lies in a "to" or reflection segment, so its mX is inside).
  t.zoomChromaCol.resize(cols / 2);
  for (size_t b = 0; b < cols / 2; ++b) {
    t.zoomChromaCol[b] = t.zoomCol[2 * b + 1] / 2;
  }
  t.rows.reserve(static_cast<size_t>(std::max(values.rows, 0)));
  for (int32_t y = 0; y < values.rows; ++y) t.rows.push_back(RowOf(values, y));
  return t;
}

ParallelDoorWay::ParallelDoorWay(const PackedViews& views,
                                 const DoorWayValues& values)
    : PackedLoopBody(views),
      rows(views.out.rows),
      cols(views.out.cols),
      step(static_cast<int32_t>(views.out.step[0])),
      tables(DoorWayTables::For(values, DoorWayTables::LeafShift::kSingle)) {}

void ParallelDoorWay::operator()(const PixelRange& range) const {
  PackedImages images;
  images.width = cols;
  images.height = rows;
  images.rowSize = static_cast<size_t>(step);
  images.out = outView->data;
  images.from = fromView->data;
  images.to = toView->data;
  RowSegments segments;
  ForEachRowPiece(range.start, range.end, cols,
                  [&](int32_t y, int32_t x0, int32_t x1) {
                    DrawPackedPiece(tables, images, y, x0, x1, &segments);
                  });
}

void DrawDoorWaySerial(const PackedImages& images, const DoorWayValues& values) {
  const DoorWayTables tables =
      DoorWayTables::For(values, DoorWayTables::LeafShift::kDouble);
  RowSegments segments;
  for (int32_t y = 0; y < images.height; ++y) {
    DrawPackedPiece(tables, images, y, 0, images.width, &segments);
  }
}

}  // namespace erasefx

using namespace erasefx;

void TrDoorWayYUV(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                  const TransParams* params) {
  PlanarFrames frames;
  if (!OpenPlanar(u"TrDoorWayYUV", out, from, to, params, &frames)) return;
  const DoorWayValues values =
      DoorWayValues::For(frames.width, frames.height, *params);
  const DoorWayTables tables =
      DoorWayTables::For(values, DoorWayTables::LeafShift::kDouble);
  const PlanarGathers gathers(frames, tables);
  PlanarRowPair pair(gathers);  // clears each row pair as it draws it
  for (int32_t y = 0; y < frames.height; y += 2) pair.Draw(frames, tables, y);
}

void TrDoorWayRGB(ImageHandle out, ImageHandle from, ImageHandle to,
                  const TransParams* params) {
  PackedImages images;
  if (!OpenPacked(u"TrDoorWayRGB", out, from, to, params, &images)) return;
  const DoorWayValues values =
      DoorWayValues::For(images.width, images.height, *params);
  const int64_t pixels = static_cast<int64_t>(images.width) * images.height;
  if (GoesParallel(pixels, kDoorWayParallelThreshold) && pixels <= INT32_MAX) {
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
