// DoorWay's working parts, which its tests reach: the per-call values, the
// tables the rule splits into, and the packed renderer's two paths.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/parallel.h"
#include "transitions/door_way.h"

namespace erasefx {

// The single-precision 0.4: the leaves' stretch factor and the reflection's
// opacity at its start.
inline constexpr float kDoorWayFactor = 0.4f;

// What a call computes once, from the output's size and the timing.
struct DoorWayValues {
  double h = 0;         // progress, not clamped
  float progress = 0;   // h in single precision
  float gap = 0;        // width of the opening between the leaves
  float tiltWidth = 0;  // (h * 0.4) * W
  float tilt = 0;       // h * 0.4, stretch per pixel of door distance
  float zoom = 0;       // the "to" picture is reduced by this: 3 - 2h
  int32_t cols = 0;
  int32_t rows = 0;
  int32_t halfCols = 0;  // centre column
  int32_t halfRows = 0;  // centre row
  float centerX = 0;     // exact horizontal centre

  static DoorWayValues For(int32_t width, int32_t height, const TransParams& params);
};

// What the rule gives a whole row of output pixels, by row.
enum class DoorWayRowKind : uint8_t {
  kNone,        // mY and rY both lie outside the picture
  kTo,          // mY inside: the "to" row trunc(mY)
  kReflection,  // mY outside, rY inside: the mirrored "to" row trunc(rY)
};

struct DoorWayRow {
  DoorWayRowKind kind = DoorWayRowKind::kNone;
  int32_t sourceRow = 0;  // the "to" row read, for kTo and kReflection
  float weight = 0;       // the reflection's weight w
};

// Columns of one kind, next to each other: leaf columns that may show
// "from", other columns whose mX lies inside the picture, and the rest.
enum class DoorWayColumnKind : uint8_t { kLeaf, kZoom, kNone };

struct DoorWayColumnSpan {
  int32_t start = 0;
  int32_t end = 0;  // one past the last column
  DoorWayColumnKind kind = DoorWayColumnKind::kNone;
  // Leaf columns whose leaf rows are those of columns W - x, left of them.
  bool mirrored = false;
};

// The rule split by what depends on the column alone and on the row alone,
// worked out once per call: per pixel only the leaf's source row sy is left,
// plus the choice between the sources.
struct DoorWayTables {
  // Per column. A leaf column whose sx lies inside the picture keeps its s
  // and halfRows * s; every other column holds 0 and -1 instead, which put
  // sy at -1, outside the picture, as the rule does for d <= 0.
  std::vector<float> leafScale;
  std::vector<float> leafCentre;
  std::vector<int32_t> leafCol;  // trunc(sx) of a column that may show "from"
  std::vector<int32_t> zoomCol;  // trunc(mX), or -1 where mX lies outside
  // zoomCol / 2 of each chroma block's odd column: the block's "to" sample.
  std::vector<int32_t> zoomChromaCol;
  // Every column once, left to right. leafCol - x is the same over a leaf
  // span, so neighbours there that agree on their leaf row copy a run of
  // "from" pixels.
  std::vector<DoorWayColumnSpan> spans;
  std::vector<DoorWayRow> rows;  // per row

  // The planar renderer and the packed serial path form the leaf column
  // x + e*h in double with the double h, the loop body in single precision
  // with `progress`.
  enum class LeafShift { kDouble, kSingle };
  static DoorWayTables For(const DoorWayValues& values, LeafShift shift);
};

// The packed renderer's loop body: the three view pointers, the picture's
// size and the per-call tables.
class ParallelDoorWay : public PackedLoopBody {
 public:
  ParallelDoorWay(const PackedViews& views, const DoorWayValues& values);
  void operator()(const PixelRange& range) const override;

  int32_t rows;
  int32_t cols;
  int32_t step;  // bytes per row of the output view, used for "to" as well
  DoorWayTables tables;
};

// The packed renderer's path for small pictures, on the caller's thread.
void DrawDoorWaySerial(const PackedImages& images, const DoorWayValues& values);

}  // namespace erasefx
