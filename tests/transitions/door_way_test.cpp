// DoorWay through the table's renderers on guarded frames: the leaves, the
// zoomed "to" picture and its reflection at known positions, and the serial
// and the parallel packed paths.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "tests/support/frames.h"
#include "tests/support/plugin.h"
#include "tests/support/scene.h"
#include "transitions/door_way.h"
#include "transitions/door_way_body.h"

namespace erasefx::testing {
namespace {

constexpr uint8_t kFromTag = 1;
constexpr uint8_t kToTag = 2;

// Each packed pixel names its own place: column (two bytes), memory row and
// which image it belongs to. A copied pixel shows where it came from.
void FillCoordinates(PackedBuffer& image, uint8_t tag) {
  for (int32_t y = 0; y < image.height(); ++y) {
    for (int32_t x = 0; x < image.width(); ++x) {
      uint8_t* p = image.AtMemory(x, y);
      p[0] = static_cast<uint8_t>(x & 0xFF);
      p[1] = static_cast<uint8_t>(x >> 8);
      p[2] = static_cast<uint8_t>(y);
      p[3] = tag;
    }
  }
}

struct Origin {
  int tag;
  int col;
  int row;
  bool operator==(const Origin& o) const {
    return tag == o.tag && col == o.col && row == o.row;
  }
};

std::ostream& operator<<(std::ostream& os, const Origin& o) {
  return os << "{tag " << o.tag << ", col " << o.col << ", row " << o.row << "}";
}

Origin OriginOf(const PackedBuffer& out, int32_t x, int32_t memoryRow) {
  const uint8_t* p = out.AtMemory(x, memoryRow);
  return Origin{p[3], p[0] | (p[1] << 8), p[2]};
}

constexpr Origin kBackground{0, 0, 0};
Origin From(int col, int row) { return Origin{kFromTag, col, row}; }
Origin To(int col, int row) { return Origin{kToTag, col, row}; }

// trunc(source * w + base), allowing for the last bit of the float weight.
void ExpectWeighted(int actual, int source, double weight, int base) {
  const double exact = source * weight + base;
  EXPECT_GE(actual, exact - 1.0 - 1e-4) << "source " << source << " w " << weight;
  EXPECT_LE(actual, exact + 1e-4) << "source " << source << " w " << weight;
}

// Zeroed inputs the tests fill, the output one value; every render checks
// guards and inputs.
struct PackedCall : PackedScene {
  PackedCall(int32_t w, int32_t h)
      : PackedScene(kDoorWay, {w, h}, {Uniform(0x77), {}, {}}) {}
  void Coordinates() {
    FillCoordinates(from, kFromTag);
    FillCoordinates(to, kToTag);
  }
  void Patterns() {
    from.FillPattern(11);
    to.FillPattern(12);
  }
  void Render(double position, double duration = 1) {
    RenderChecked(position, duration);
  }
};

// Planar luma names one coordinate: "to" 20 + c, "from" 130 + c, so the
// background's 16 never matches and the two sources never overlap.
constexpr int kToLuma = 20;
constexpr int kFromLuma = 130;
enum class Axis { kColumn, kRow };

struct PlanarCall : PlanarScene {
  PlanarCall(int32_t w, int32_t h, int32_t strideY = 0, int32_t strideU = 0)
      : PlanarScene(kDoorWay, {w, h, strideY, strideU}, {Uniform(0x77), {}, {}}) {}
  void Coordinates(Axis axis) {
    from.FillPattern(21);
    to.FillPattern(22);
    for (int32_t y = 0; y < out.height(); ++y) {
      for (int32_t x = 0; x < out.width(); ++x) {
        const int c = axis == Axis::kColumn ? x : y;
        from.Y(x, y) = static_cast<uint8_t>(kFromLuma + c);
        to.Y(x, y) = static_cast<uint8_t>(kToLuma + c);
      }
    }
  }
  void Render(double position, double duration = 1) {
    RenderChecked(position, duration);
  }
};

// ---- The ends of the transition ------------------------------------------

TEST(DoorWayEnds, OddWidthAtStartIsFromInBothRenderers) {
  for (double position : {0.0, 1.5}) {  // 1.5 x duration is h = 0 again
    PackedCall packed(9, 6);
    packed.Patterns();
    packed.Render(position);
    EXPECT_EQ(packed.out.Bytes(), packed.from.Bytes()) << position;

    PlanarCall planar(9, 6);
    planar.from.FillPattern(1);
    planar.to.FillPattern(2);
    planar.Render(position);
    EXPECT_EQ(planar.out.UsedSamples(), planar.from.UsedSamples()) << position;
  }
}

TEST(DoorWayEnds, EndIsExactlyToInBothRenderers) {
  for (auto [w, h] : {std::pair{8, 6}, std::pair{9, 7}, std::pair{160, 90}}) {
    PackedCall packed(w, h);
    packed.Patterns();
    packed.Render(1);
    EXPECT_EQ(packed.out.Bytes(), packed.to.Bytes()) << w << "x" << h;

    PlanarCall planar(w, h);
    planar.from.FillPattern(1);
    planar.to.FillPattern(2);
    planar.Render(1);
    EXPECT_EQ(planar.out.UsedSamples(), planar.to.UsedSamples()) << w << "x" << h;
  }
}

// ---- h = 0 with even width: the centre column -----------------------------

// Column 4 of 8 x 6 in memory rows: background, the reflection of "to"
// (4, 3) at w = 0.168, "to" (4, 0), "to" (4, 3), background, background.
TEST(DoorWayStart, EvenWidthCentreColumnPacked) {
  PackedCall call(8, 6);
  call.Coordinates();
  call.Render(0);
  for (int32_t y = 0; y < 6; ++y) {
    for (int32_t x = 0; x < 8; ++x) {
      if (x == 4) continue;
      EXPECT_EQ(OriginOf(call.out, x, y), From(x, y)) << x << "," << y;
    }
  }
  EXPECT_EQ(OriginOf(call.out, 4, 0), kBackground);
  EXPECT_EQ(OriginOf(call.out, 4, 2), To(4, 0));
  EXPECT_EQ(OriginOf(call.out, 4, 3), To(4, 3));
  EXPECT_EQ(OriginOf(call.out, 4, 4), kBackground);
  EXPECT_EQ(OriginOf(call.out, 4, 5), kBackground);

  PackedCall pattern(8, 6);
  pattern.Patterns();
  pattern.Render(0);
  for (int byte = 0; byte < 4; ++byte) {
    ExpectWeighted(pattern.out.AtMemory(4, 1)[byte], pattern.to.AtMemory(4, 3)[byte],
                   0.168, 0);
  }
}

TEST(DoorWayStart, EvenWidthCentreColumnPlanar) {
  for (Axis axis : {Axis::kColumn, Axis::kRow}) {
    PlanarCall call(8, 6);
    call.Coordinates(axis);
    call.Render(0);
    auto coord = [axis](int x, int y) { return axis == Axis::kColumn ? x : y; };
    for (int32_t y = 0; y < 6; ++y) {
      for (int32_t x = 0; x < 8; ++x) {
        if (x == 4) continue;
        EXPECT_EQ(call.out.Y(x, y), kFromLuma + coord(x, y)) << x << "," << y;
      }
    }
    EXPECT_EQ(call.out.Y(4, 0), 16);
    ExpectWeighted(call.out.Y(4, 1), kToLuma + coord(4, 3), 0.168, 16);
    EXPECT_EQ(call.out.Y(4, 2), kToLuma + coord(4, 0));
    EXPECT_EQ(call.out.Y(4, 3), kToLuma + coord(4, 3));
    EXPECT_EQ(call.out.Y(4, 4), 16);
    EXPECT_EQ(call.out.Y(4, 5), 16);
  }
}

// ---- Halfway at 100 x 60 ---------------------------------------------------

// Row 30: left leaf showing "from" 25..49, the "to" picture with
// mX = 2x - 50, one background column, the right leaf showing "from" 51..74.
Origin ExpectedRow30(int x) {
  if (x <= 24) return From(x + 25, 29);
  if (x <= 74) return To(2 * x - 50, 30);
  if (x == 75) return kBackground;
  return From(x - 25, 29);
}

TEST(DoorWayHalfway, Row30Packed) {
  PackedCall call(100, 60);
  call.Coordinates();
  call.Render(0.5);
  for (int x = 0; x < 100; ++x) {
    EXPECT_EQ(OriginOf(call.out, x, 30), ExpectedRow30(x)) << "x " << x;
  }
}

TEST(DoorWayHalfway, LeavesMagnifyAboutTheirCentreRow) {
  PackedCall call(100, 60);
  call.Coordinates();
  call.Render(0.5);
  const struct {
    int x, y, fromRow;
  } cases[] = {{24, 0, 4}, {24, 30, 29}, {24, 59, 53},
               {0, 0, 2},  {0, 30, 29},  {0, 59, 56}};
  for (const auto& c : cases) {
    EXPECT_EQ(OriginOf(call.out, c.x, c.y).row, c.fromRow) << c.x << "," << c.y;
    EXPECT_EQ(OriginOf(call.out, c.x, c.y).tag, kFromTag);
  }
}

TEST(DoorWayHalfway, Column50Packed) {
  PackedCall call(100, 60);
  call.Coordinates();
  call.Render(0.5);
  for (int y = 15; y <= 44; ++y) {
    EXPECT_EQ(OriginOf(call.out, 50, y), To(50, 2 * y - 30)) << "row " << y;
  }
  for (int y = 45; y < 60; ++y) {
    EXPECT_EQ(OriginOf(call.out, 50, y), kBackground) << "row " << y;
  }
  // Reflection rows: none of them is a copy, all four bytes at most 102.
  for (int y = 0; y <= 14; ++y) {
    const uint8_t* p = call.out.AtMemory(50, y);
    EXPECT_NE(p[3], kFromTag);
    for (int byte = 0; byte < 4; ++byte) EXPECT_LE(p[byte], 102);
  }

  PackedCall pattern(100, 60);
  pattern.Patterns();
  pattern.Render(0.5);
  for (int byte = 0; byte < 4; ++byte) {
    ExpectWeighted(pattern.out.AtMemory(50, 14)[byte],
                   pattern.to.AtMemory(50, 1)[byte], 0.392, 0);
    ExpectWeighted(pattern.out.AtMemory(50, 0)[byte],
                   pattern.to.AtMemory(50, 34)[byte], 0.168, 0);
  }
}

TEST(DoorWayHalfway, PlanarRowAndColumn) {
  for (Axis axis : {Axis::kColumn, Axis::kRow}) {
    PlanarCall call(100, 60);
    call.Coordinates(axis);
    call.Render(0.5);
    const bool columns = axis == Axis::kColumn;
    for (int x = 0; x < 100; ++x) {
      const Origin o = ExpectedRow30(x);
      const int coord = columns ? o.col : o.row;
      const int expected = o.tag == kFromTag ? kFromLuma + coord
                           : o.tag == kToTag ? kToLuma + coord
                                             : 16;
      EXPECT_EQ(call.out.Y(x, 30), expected) << "x " << x;
    }
    for (int y = 15; y <= 44; ++y) {
      EXPECT_EQ(call.out.Y(50, y), kToLuma + (columns ? 50 : 2 * y - 30)) << y;
    }
    for (int y = 45; y < 60; ++y) EXPECT_EQ(call.out.Y(50, y), 16) << y;
    ExpectWeighted(call.out.Y(50, 14), kToLuma + (columns ? 50 : 1), 0.392, 16);
    ExpectWeighted(call.out.Y(50, 0), kToLuma + (columns ? 50 : 34), 0.168, 16);
  }
}

// Reflection chroma: 128 + w * (C - 128) in the block's sample, so fully
// saturated "to" chroma can neither wrap nor pile up. Block (25, 0) is
// decided by pixel (51, 1), which reflects with w = 0.184.
TEST(DoorWayHalfway, PlanarReflectionChromaStaysInRange) {
  PlanarCall call(100, 60);
  call.from.Fill(100, 90, 80);
  call.to.Fill(200, 255, 0);
  call.Render(0.5);
  EXPECT_EQ(call.out.U(25, 0), 151);
  EXPECT_EQ(call.out.V(25, 0), 104);
  for (int cy = 0; cy <= 6; ++cy) {  // luma rows 0..13: reflection only
    EXPECT_GT(call.out.U(25, cy), 128) << cy;
    EXPECT_LE(call.out.U(25, cy), 128 + 0.4 * 127) << cy;
    EXPECT_LT(call.out.V(25, cy), 128) << cy;
    EXPECT_GE(call.out.V(25, cy), 128 - 0.4 * 128) << cy;
  }
  EXPECT_EQ(call.out.U(25, 15), 255);  // the "to" picture itself
  EXPECT_EQ(call.out.U(0, 15), 90);    // the left leaf
}

// ---- Serial and parallel packed paths ---------------------------------------

// Views over three packed buffers, as the parallel path builds them.
PackedImages ImagesOf(PackedCall& call) {
  PackedImages images;
  images.width = call.out.width();
  images.height = call.out.height();
  images.rowSize = call.out.rowBytes();
  images.out = call.out.bits();
  images.from = call.from.bits();
  images.to = call.to.bits();
  return images;
}

std::vector<uint8_t> SerialPicture(PackedCall& call, double position) {
  PackedImages images = ImagesOf(call);
  std::fill(images.out, images.out + images.ImageBytes(), 0);
  DrawDoorWaySerial(images, DoorWayValues::For(images.width, images.height,
                                               MakeParams(position, 1)));
  return call.out.Bytes();
}

std::vector<uint8_t> BodyPicture(PackedCall& call, double position,
                                 bool singleIndices) {
  PackedImages images = ImagesOf(call);
  std::fill(images.out, images.out + images.ImageBytes(), 0);
  const PackedViews views(images);
  const ParallelDoorWay body(views, DoorWayValues::For(images.width, images.height,
                                                       MakeParams(position, 1)));
  const int32_t pixels = images.width * images.height;
  if (singleIndices) {
    for (int32_t i = 0; i < pixels; ++i) body(cv::Range(i, i + 1));
  } else {
    body(cv::Range(0, pixels));
  }
  return call.out.Bytes();
}

const double kPositions[] = {0, 0.1, 0.25, 0.4, 0.5, 0.6, 0.75, 0.9, 1, -0.2, 1.2};

TEST(DoorWayPaths, SerialPathAndLoopBodyDrawTheSamePicture) {
  for (double position : kPositions) {
    PackedCall call(120, 90);
    call.Patterns();
    EXPECT_EQ(SerialPicture(call, position), BodyPicture(call, position, false))
        << position;
  }
}

TEST(DoorWayPaths, BodyOverSingleIndicesEqualsOneRunOverTheRange) {
  for (double position : kPositions) {
    PackedCall call(64, 48);
    call.Patterns();
    EXPECT_EQ(BodyPicture(call, position, true), BodyPicture(call, position, false))
        << position;
  }
}

TEST(DoorWayPaths, ParallelRendererEqualsSerialPicture) {
  for (double position : kPositions) {
    PackedCall call(160, 90);
    call.Patterns();
    call.Render(position);
    const std::vector<uint8_t> rendered = call.out.Bytes();
    EXPECT_EQ(rendered, SerialPicture(call, position)) << position;
  }
}

// The serial path forms a leaf's column x + e*h in double, the loop body in
// single precision. At this position pixel 4028 of a one-row picture sits
// on the boundary: the double form gives "from" column 4096, the single
// one 4097. So the column shows which path drew the picture.
TEST(DoorWayPaths, TenThousandPixelsSerialOneMoreParallel) {
  constexpr double kPosition = 0.06945;
  PackedCall serial(10000, 1);
  serial.Coordinates();
  serial.Render(kPosition);
  EXPECT_EQ(OriginOf(serial.out, 4028, 0), From(4096, 0));
  EXPECT_EQ(serial.out.Bytes(), SerialPicture(serial, kPosition));

  PackedCall parallel(10001, 1);
  parallel.Coordinates();
  parallel.Render(kPosition);
  EXPECT_EQ(OriginOf(parallel.out, 4028, 0), From(4097, 0));
  EXPECT_EQ(parallel.out.Bytes(), BodyPicture(parallel, kPosition, false));
}

TEST(DoorWayPaths, ConcurrentCallsOnDistinctImages) {
  constexpr int kThreads = 4;
  std::vector<std::unique_ptr<PackedCall>> calls;
  std::vector<std::vector<uint8_t>> expected;
  for (int t = 0; t < kThreads; ++t) {
    calls.push_back(std::make_unique<PackedCall>(320, 180));
    calls[t]->from.FillPattern(100 + t);
    calls[t]->to.FillPattern(200 + t);
    expected.push_back(SerialPicture(*calls[t], 0.2 + 0.15 * t));
  }
  for (int round = 0; round < 5; ++round) {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        const TransParams params = MakeParams(0.2 + 0.15 * t, 1);
        PackedRenderer(kDoorWay)(calls[t]->out.handle(), calls[t]->from.handle(),
                                 calls[t]->to.handle(), &params);
      });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
      EXPECT_EQ(calls[t]->out.Bytes(), expected[t]) << "thread " << t;
      EXPECT_TRUE(calls[t]->out.GuardsIntact());
    }
  }
}

}  // namespace
}  // namespace erasefx::testing

namespace erasefx::testing {
namespace {

// 10001 x 1 at position 38.01854785303741 of 40: `zoom` is 1.01423681, and
// pixel 8231 lies at mX = 8276.999, so it shows "to" column 8276. A `zoom`
// one float step larger (1 - a formed in float) gives mX = 8277 and the
// next column. The packed picture has 10001 pixels and goes parallel.
constexpr int32_t kZoomRowWidth = 10001;
constexpr double kZoomPosition = 38.01854785303741;
constexpr double kZoomDuration = 40;
constexpr int32_t kZoomPixel = 8231;
constexpr int32_t kZoomToColumn = 8276;

TEST(DoorWayZoomPrecision, PackedPixelShowsTheToColumnOfTheExactZoom) {
  PackedBuffer out(kZoomRowWidth, 1), from(kZoomRowWidth, 1), to(kZoomRowWidth, 1);
  from.Fill(0);
  FillCoordinates(to, kToTag);
  RenderPackedChecked(kDoorWay, out, from, to, kZoomPosition, kZoomDuration);
  EXPECT_EQ(OriginOf(out, kZoomPixel, 0), To(kZoomToColumn, 0));
}

TEST(DoorWayZoomPrecision, PlanarPixelShowsTheToColumnOfTheExactZoom) {
  PlanarBuffer out(kZoomRowWidth, 1), from(kZoomRowWidth, 1), to(kZoomRowWidth, 1);
  from.Fill(0, 0, 0);
  to.Fill(0, 0, 0);
  // Neighbouring columns differ in luma, so the column taken shows.
  for (int32_t x = 0; x < kZoomRowWidth; ++x)
    to.Y(x, 0) = static_cast<uint8_t>(x % 200 + 20);
  RenderPlanarChecked(kDoorWay, out, from, to, kZoomPosition, kZoomDuration);
  EXPECT_EQ(out.Y(kZoomPixel, 0), to.Y(kZoomToColumn, 0));
  EXPECT_NE(out.Y(kZoomPixel, 0), to.Y(kZoomToColumn + 1, 0));
}

}  // namespace
}  // namespace erasefx::testing

#include "tests/support/simd_levels.h"

namespace erasefx::testing {
namespace {

// ---- Every vector level draws the same picture -------------------------------

struct LevelCase {
  int32_t width, height;
  int32_t padY, padU;  // planar stride padding
  double position, duration;
};

// Odd and even sizes, one-pixel pictures, the 10000-pixel switch, padded
// strides, the ends, positions outside the range and a long duration.
const LevelCase kLevelCases[] = {
    {1, 1, 0, 0, 0.5, 1},     {2, 1, 1, 1, 0.3, 1},       {7, 5, 3, 2, 0.45, 1},
    {8, 6, 0, 0, 0, 1},       {33, 17, 5, 4, 0.8, 1},     {100, 60, 0, 0, 0.5, 1},
    {160, 90, 7, 3, 12, 40},  {160, 90, 0, 0, -3, 40},    {161, 91, 1, 1, 55, 40},
    {100, 100, 0, 0, 0.7, 1}, {101, 100, 0, 0, 0.2, 1},   {641, 361, 2, 5, 0.33, 1},
    {320, 180, 0, 0, 1, 1},   {257, 129, 0, 0, 73.5, 100}};

TEST(DoorWayLevels, PlanarPictureIsTheSameAtEveryLevel) {
  for (const LevelCase& c : kLevelCases) {
    std::vector<uint8_t> plain;
    for (SimdLevel level : AvailableSimdLevels()) {
      const ScopedSimdLevel forced(level);
      PlanarCall call(c.width, c.height, c.width + c.padY,
                      (c.width + 1) / 2 + c.padU);
      call.from.FillPattern(31);
      call.to.FillPattern(32);
      call.Render(c.position, c.duration);
      const std::vector<uint8_t> bytes = call.out.AllBytes();
      if (level == SimdLevel::kPlain) {
        plain = bytes;
      } else {
        EXPECT_EQ(bytes, plain) << SimdLevelName(level) << " " << c.width << "x"
                                << c.height << " at " << c.position;
      }
    }
  }
}

TEST(DoorWayLevels, PackedPictureIsTheSameAtEveryLevel) {
  for (const LevelCase& c : kLevelCases) {
    std::vector<uint8_t> plain;
    for (SimdLevel level : AvailableSimdLevels()) {
      const ScopedSimdLevel forced(level);
      PackedCall call(c.width, c.height);
      call.Patterns();
      call.Render(c.position, c.duration);
      if (level == SimdLevel::kPlain) {
        plain = call.out.Bytes();
      } else {
        EXPECT_EQ(call.out.Bytes(), plain)
            << SimdLevelName(level) << " " << c.width << "x" << c.height << " at "
            << c.position;
      }
    }
  }
}

// The loop body over pieces that start and end inside rows (the split the
// parallel library may choose) draws the picture of one run over the range.
TEST(DoorWayLevels, BodyOverRowPiecesEqualsOneRun) {
  for (double position : {0.2, 0.5, 0.85}) {
    PackedCall call(101, 37);
    call.Patterns();
    const std::vector<uint8_t> whole = BodyPicture(call, position, false);
    PackedImages images = ImagesOf(call);
    std::fill(images.out, images.out + images.ImageBytes(), 0xCC);
    const PackedViews views(images);
    const ParallelDoorWay body(views, DoorWayValues::For(images.width, images.height,
                                                         MakeParams(position, 1)));
    const int32_t pixels = images.width * images.height;
    for (int32_t start = 0, piece = 1; start < pixels;
         start += piece, piece = piece * 3 % 250 + 1) {
      body(cv::Range(start, std::min(pixels, start + piece)));
    }
    EXPECT_EQ(call.out.Bytes(), whole) << position;
  }
}

}  // namespace
}  // namespace erasefx::testing
