// What the renderers of MoveRect_1 and MoveRect_2 share, through the
// plug-in's table: the packed grid leaves the right columns and top rows to
// "to" at the start; every planar plane offset is bounded by W x H on padded
// frames, and before the start each planar tile repeats its source origin.
// The two differ only in the tile size (W / 9 by H / 7 and W / 10 by H / 8)
// and in the frames each is checked on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/frames.h"
#include "tests/support/plugin.h"
#include "tests/support/scene.h"

namespace erasefx::testing {
namespace {

constexpr double kDuration = 40.0;
constexpr uint8_t kOutByte = 0x5A;

struct NegativeCase {
  int32_t width, height;
  double fraction;
};

struct Size {
  int32_t width, height;
};

struct BurstRow {
  const char* name;
  int32_t index;
  int32_t columnsPerTile, rowsPerTile;  // tiles are W / columns by H / rows
  std::vector<Size> packedStart;        // frames the packed start is checked on
  bool chromaFollowsTheBound;           // also checked on the chroma planes
  std::vector<NegativeCase> negative;
};

// 720 x 576 and 18 x 16 put MoveRect_1's last origin column on column W and
// an origin row on H - 2, where chroma taken at the halved source column
// would run past the plane.
const BurstRow kBursts[] = {
    {"MoveRect1",
     kMoveRect1,
     9,
     7,
     {{1920, 1080}},
     true,
     {{720, 576, -0.5},
      {18, 16, -0.25},
      {1920, 1080, -0.25},
      {100, 60, -3.0},
      {100, 60, -1e9}}},
    {"MoveRect2",
     kMoveRect2,
     10,
     8,
     {{1920, 1080}, {1366, 768}, {1366, 770}},
     false,
     {{1920, 1080, -0.05}, {1366, 768, -0.25}, {100, 60, -0.5}, {100, 60, -1e9}}},
};

class Burst : public ::testing::TestWithParam<BurstRow> {};

// The packed grid covers columns x tile width and rows x tile height memory
// rows: on 1920 x 1080 MoveRect_1's 9 x 7 grid leaves the 3 right columns
// and the top 2 picture rows, at 1366 MoveRect_2's leaves 6 columns.
TEST_P(Burst, PackedStartLeavesTheRightColumnsAndTopRowsShowingTo) {
  const BurstRow& burst = GetParam();
  for (const Size size : burst.packedStart) {
    PackedScene scene(burst.index, {size.width, size.height},
                      {Uniform(kOutByte), Pattern(31), Pattern(47)});
    scene.Render(0.0, kDuration);
    const int32_t gridWidth =
        burst.columnsPerTile * (size.width / burst.columnsPerTile);
    const int32_t gridRows = burst.rowsPerTile * (size.height / burst.rowsPerTile);
    int32_t wrong = 0;
    for (int32_t row = 0; row < size.height; ++row) {
      for (int32_t x = 0; x < size.width; ++x) {
        const bool covered = x < gridWidth && row < gridRows;
        const PackedBuffer& expected = covered ? scene.from : scene.to;
        wrong += !SamePixel(scene.out.AtMemory(x, row), expected.AtMemory(x, row));
      }
    }
    EXPECT_EQ(wrong, 0) << size.width << "x" << size.height;
    scene.ExpectInputsUntouched();
  }
}

// With strideY > W the bound of every plane offset is W x H - 1: at the
// start, samples past it keep "to", and the padding is never written.
TEST_P(Burst, PaddedFrameSkipsOffsetsPastWidthTimesHeight) {
  constexpr int32_t kWidth = 100, kHeight = 60, kStrideY = 112, kStrideU = 56;
  PlanarScene scene(GetParam().index, {kWidth, kHeight, kStrideY, kStrideU},
                    {Uniform(kOutByte), Pattern(11), Pattern(23)});
  scene.Render(0.0, kDuration);
  const int32_t limit = kWidth * kHeight;
  int32_t wrongLuma = 0, keptTo = 0;
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kStrideY; ++x) {
      const uint8_t got = scene.out.Y(x, y);
      if (x >= kWidth) {
        wrongLuma += got != kOutByte;  // padding untouched
      } else if (y * kStrideY + x < limit) {
        wrongLuma += got != scene.from.Y(x, y);
      } else {
        wrongLuma += got != scene.to.Y(x, y);
        ++keptTo;
      }
    }
  }
  EXPECT_EQ(wrongLuma, 0);
  EXPECT_GT(keptTo, 0);
  if (GetParam().chromaFollowsTheBound) {
    // Chroma rows whose two luma rows lie wholly below the bound show "from".
    for (int32_t cy = 0; (2 * cy + 1) * kStrideY + kWidth <= limit; ++cy) {
      for (int32_t cx = 0; cx < scene.out.chromaWidth(); ++cx) {
        ASSERT_EQ(scene.out.U(cx, cy), scene.from.U(cx, cy)) << cx << "," << cy;
      }
    }
    EXPECT_EQ(scene.out.U(kStrideU - 1, 0), kOutByte);
  }
  scene.ExpectInputsUntouched();
}

// For p < 0 the steps are 0, so every drawn sample repeats its tile's
// source origin (col * d, row * f). "from" luma is 0 except at those
// origins, "to" luma is 200: nothing else may show.
TEST_P(Burst, NegativePositionsRepeatEachTilesSourceOrigin) {
  for (const NegativeCase& c : GetParam().negative) {
    PlanarScene scene(GetParam().index, {c.width, c.height},
                      {Uniform(kOutByte), Pattern(11), Pattern(23)});
    scene.from.Fill(0, 128, 128);
    scene.to.Fill(200, 128, 128);
    const int32_t d = c.width / GetParam().columnsPerTile;
    const int32_t f = c.height / GetParam().rowsPerTile;
    for (int32_t row = 0; row < 10; ++row) {
      for (int32_t col = 0; col < 10; ++col) {
        const int64_t offset = int64_t{row} * f * c.width + int64_t{col} * d;
        if (offset < int64_t{c.width} * c.height) {
          scene.from.frame()->planeY[offset] =
              static_cast<uint8_t>(1 + row * 10 + col);
        }
      }
    }
    scene.Snapshot();
    scene.Render(c.fraction * kDuration, kDuration);
    int32_t foreign = 0, drawn = 0;
    for (int32_t y = 0; y < c.height; ++y) {
      for (int32_t x = 0; x < c.width; ++x) {
        foreign += scene.out.Y(x, y) == 0;
        drawn += scene.out.Y(x, y) != 200;
      }
    }
    EXPECT_EQ(foreign, 0) << c.width << "x" << c.height << " p " << c.fraction;
    if (c.fraction > -1.0) {
      EXPECT_GT(drawn, 0) << c.width << " p " << c.fraction;
    }
    scene.ExpectInputsUntouched();
  }
}

INSTANTIATE_TEST_SUITE_P(Records, Burst, ::testing::ValuesIn(kBursts),
                         [](const ::testing::TestParamInfo<BurstRow>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace erasefx::testing
