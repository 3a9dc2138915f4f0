// The three frames a renderer test works on ("out", "from", "to") in one
// geometry, filled as the test needs, rendered through a record's renderer,
// and the checks every renderer test makes afterwards: guards intact, inputs
// unchanged and, where the renderer must not clear the frame, the output's
// row padding as it was. Plus the small helpers the tests share.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "interface/records.h"
#include "tests/support/frames.h"

namespace erasefx::testing {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

// What a scene's buffer holds before the first render: left zeroed, a
// pattern from a seed, or one byte everywhere (padding included).
struct Contents {
  enum class Kind { kZeroed, kPattern, kUniform };
  Kind kind = Kind::kZeroed;
  uint32_t value = 0;
};
inline Contents Zeroed() { return Contents{Contents::Kind::kZeroed, 0}; }
inline Contents Pattern(uint32_t seed) {
  return Contents{Contents::Kind::kPattern, seed};
}
inline Contents Uniform(uint8_t byte) {
  return Contents{Contents::Kind::kUniform, byte};
}

struct SceneContents {
  Contents out, from, to;
};

// Strides of 0 mean the minimum (see PlanarBuffer).
struct PlanarGeometry {
  int32_t width = 0, height = 0, strideY = 0, strideU = 0, strideV = 0;
};

struct PackedGeometry {
  int32_t width = 0, height = 0, reportedStride = 0;
};

// One render through the record's renderer, checking that this call left
// every guard and both inputs as they were just before it.
void RenderPlanarChecked(int32_t index, PlanarBuffer& out, const PlanarBuffer& from,
                         const PlanarBuffer& to, const TransParams& params);
void RenderPlanarChecked(int32_t index, PlanarBuffer& out, const PlanarBuffer& from,
                         const PlanarBuffer& to, double position, double duration);
void RenderPackedChecked(int32_t index, PackedBuffer& out, const PackedBuffer& from,
                         const PackedBuffer& to, const TransParams& params);
void RenderPackedChecked(int32_t index, PackedBuffer& out, const PackedBuffer& from,
                         const PackedBuffer& to, double position, double duration);

// Three planar frames of one geometry for the renderer of record `index`.
// The constructor fills them and takes the snapshot the checks compare with;
// a test that changes the frames afterwards takes it again with Snapshot().
class PlanarScene {
 public:
  PlanarScene(int32_t index, const PlanarGeometry& geometry,
              const SceneContents& contents);
  PlanarScene(const PlanarScene&) = delete;
  PlanarScene& operator=(const PlanarScene&) = delete;

  void Snapshot();
  void Render(double position, double duration);
  void Render(const TransParams& params);
  // Render, then check guards and inputs against their state just before.
  void RenderChecked(double position, double duration);
  void RenderChecked(const TransParams& params);

  // Guards of all three frames intact, "from" and "to" as in the snapshot.
  ::testing::AssertionResult InputsUntouched() const;
  void ExpectInputsUntouched() const { EXPECT_TRUE(InputsUntouched()); }
  // The output's bytes beyond each row's used samples as in the snapshot.
  // Opt-in: renderers that clear the frame write the padding legitimately.
  ::testing::AssertionResult PaddingUntouched() const;
  void ExpectPaddingUntouched() const { EXPECT_TRUE(PaddingUntouched()); }

  int32_t index() const { return index_; }
  // Every byte of the output as the snapshot took it.
  const std::vector<uint8_t>& outBefore() const { return outBefore_; }

  PlanarBuffer out, from, to;

 private:
  int32_t index_;
  std::vector<uint8_t> outBefore_, fromBefore_, toBefore_;
};

// Three packed images for the renderer of record `index`; "from" and "to"
// may differ from the output in size.
class PackedScene {
 public:
  PackedScene(int32_t index, const PackedGeometry& geometry,
              const SceneContents& contents)
      : PackedScene(index, geometry, geometry, geometry, contents) {}
  PackedScene(int32_t index, const PackedGeometry& outGeometry,
              const PackedGeometry& fromGeometry, const PackedGeometry& toGeometry,
              const SceneContents& contents);
  PackedScene(const PackedScene&) = delete;
  PackedScene& operator=(const PackedScene&) = delete;

  void Snapshot();
  void Render(double position, double duration);
  void Render(const TransParams& params);
  void RenderChecked(double position, double duration);
  void RenderChecked(const TransParams& params);

  ::testing::AssertionResult InputsUntouched() const;
  void ExpectInputsUntouched() const { EXPECT_TRUE(InputsUntouched()); }

  int32_t index() const { return index_; }
  const std::vector<uint8_t>& outBefore() const { return outBefore_; }

  PackedBuffer out, from, to;

 private:
  int32_t index_;
  std::vector<uint8_t> outBefore_, fromBefore_, toBefore_;
};

// Which source sample an output sample copies.
struct Pick {
  bool takesTo;  // true: the "to" frame, false: the "from" frame
  int32_t column;
};
using ColumnRule = std::function<Pick(int32_t column)>;

// The used samples the rules describe (every row alike), in UsedSamples()
// order; chroma rows are read at the same chroma row of the source.
std::vector<uint8_t> Expected(const PlanarScene& scene, const ColumnRule& luma,
                              const ColumnRule& chroma);
// Every memory row follows the same rule, read with the output's geometry
// from all three images.
std::vector<uint8_t> Expected(const PackedScene& scene, const ColumnRule& rule);

std::vector<uint8_t> Bytes(const uint8_t* data, size_t count);
// Whole rows, padding included, for row-by-row comparisons.
std::vector<uint8_t> LumaRow(const PlanarBuffer& frame, int32_t row);
std::vector<uint8_t> ChromaRow(const PlanarBuffer& frame, bool v, int32_t row);
std::vector<uint8_t> PictureRow(const PackedBuffer& image, int32_t pictureRow);

// Every pixel: three colour bytes `colour` and a fourth byte `fourth`.
void FillPixels(PackedBuffer& image, uint8_t colour, uint8_t fourth);
// The used samples of `source` into `target` (same picture size).
void CopyUsedSamples(const PlanarBuffer& source, PlanarBuffer& target);

// Blocks copied from "from", as tiles land.
bool SamePixel(const uint8_t* a, const uint8_t* b);

// A planar tile as it lands: destination and source origins, its size in
// samples and its sampling steps.
struct PlanarTile {
  const char* what;
  double fraction;
  int32_t destX, destY, srcX, srcY, columns, rows, stepX, stepY;
};

// Every sample of the tile comes from its stepped source; chroma comes from
// the tile's even rows and columns, counted within the tile.
void ExpectPlanarTile(const PlanarScene& scene, const PlanarTile& tile);

// A packed tile: a block copied row for row over memory rows.
struct PackedTile {
  const char* what;
  double fraction;
  int32_t destX, destRow, srcX, srcRow, columns, rows;
};

void ExpectPackedTile(const PackedScene& scene, const PackedTile& tile);

}  // namespace erasefx::testing
