// Erase_slide: a hard edge moves from the left border to the right. The
// planar renderer slides "to" in over the resting "from"; the packed one
// uncovers "to" in place. Every output sample is a copy of one source sample.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/support/frames.h"
#include "tests/support/plugin.h"
#include "tests/support/scene.h"

namespace erasefx::testing {
namespace {

// Three frames of one geometry, inputs patterned, the output pre-filled so
// that unwritten samples and touched padding show.
struct PlanarSlide : PlanarScene {
  PlanarSlide(int32_t w, int32_t h, int32_t strideY = 0, int32_t strideU = 0)
      : PlanarScene(kEraseSlide, {w, h, strideY, strideU},
                    {Pattern(33), Pattern(11), Pattern(22)}) {}
  // Guards intact, inputs unchanged, output padding as it was.
  void ExpectSound() const {
    ExpectInputsUntouched();
    ExpectPaddingUntouched();
  }
};

struct PackedSlide : PackedScene {
  PackedSlide(int32_t w, int32_t h)
      : PackedScene(kEraseSlide, {w, h}, {Pattern(66), Pattern(44), Pattern(55)}) {}
  void ExpectSound() const { ExpectInputsUntouched(); }
};

// The sliding picture: x < S shows "to" column W - S + x, the rest "from"
// in place; chroma sample c follows pixel 2c and takes half the source
// column.
ColumnRule SlideLuma(int32_t w, int32_t s) {
  return [=](int32_t x) { return x < s ? Pick{true, w - s + x} : Pick{false, x}; };
}
ColumnRule SlideChroma(int32_t w, int32_t s) {
  return [=](int32_t c) {
    const int32_t x = 2 * c;
    return x < s ? Pick{true, (w - s + x) / 2} : Pick{false, c};
  };
}
// The uncovering picture: the first S pixels "to", the rest "from", in place.
ColumnRule Uncover(int32_t s) {
  return [=](int32_t x) { return Pick{x < s, x}; };
}

// ---- Planar renderer: "to" slides in ---------------------------------------

TEST(EraseSlidePlanar, HalfwayShowsTheRightHalfOfToBesideTheRestingFrom) {
  PlanarSlide scene(640, 48, 704, 336);  // padded rows
  scene.Render(0.5, 1.0);                // eased fraction exactly 0.5: S = 320
  EXPECT_EQ(scene.out.Y(0, 9), scene.to.Y(320, 9));
  EXPECT_EQ(scene.out.Y(319, 9), scene.to.Y(639, 9));
  EXPECT_EQ(scene.out.Y(320, 9), scene.from.Y(320, 9));
  EXPECT_EQ(scene.out.Y(639, 9), scene.from.Y(639, 9));
  EXPECT_EQ(scene.out.U(0, 4), scene.to.U(160, 4));
  EXPECT_EQ(scene.out.V(160, 4), scene.from.V(160, 4));
  EXPECT_EQ(scene.out.UsedSamples(),
            Expected(scene, SlideLuma(640, 320), SlideChroma(640, 320)));
  scene.ExpectSound();
}

TEST(EraseSlidePlanar, QuarterWayHasFifteenColumnsOfTo) {
  PlanarSlide scene(640, 8);
  scene.Render(0.25, 1.0);  // eased 0.023259016: S = trunc(14.886 + 0.5) = 15
  EXPECT_EQ(scene.out.Y(0, 0), scene.to.Y(625, 0));
  EXPECT_EQ(scene.out.Y(14, 0), scene.to.Y(639, 0));
  EXPECT_EQ(scene.out.Y(15, 0), scene.from.Y(15, 0));
  EXPECT_EQ(scene.out.UsedSamples(),
            Expected(scene, SlideLuma(640, 15), SlideChroma(640, 15)));
  scene.ExpectSound();
}

// W = 5, S = 2 (eased fraction 0.353 at t = 0.45), odd height, padded rows.
TEST(EraseSlidePlanar, OddWidthTakesHalfTheSourceLumaColumnForChroma) {
  PlanarSlide scene(5, 3, 8, 5);
  scene.Render(0.45, 1.0);
  for (int32_t y = 0; y < 3; ++y) {
    EXPECT_EQ(scene.out.Y(0, y), scene.to.Y(3, y));
    EXPECT_EQ(scene.out.Y(1, y), scene.to.Y(4, y));
    for (int32_t x = 2; x < 5; ++x) EXPECT_EQ(scene.out.Y(x, y), scene.from.Y(x, y));
  }
  for (int32_t cy = 0; cy < 2; ++cy) {
    EXPECT_EQ(scene.out.U(0, cy), scene.to.U(1, cy));
    EXPECT_EQ(scene.out.V(0, cy), scene.to.V(1, cy));
    for (int32_t c = 1; c < 3; ++c) {
      EXPECT_EQ(scene.out.U(c, cy), scene.from.U(c, cy));
      EXPECT_EQ(scene.out.V(c, cy), scene.from.V(c, cy));
    }
  }
  scene.ExpectSound();
}

// Both parities of S on both parities of W (eased fraction 0.353 at t = 0.45).
TEST(EraseSlidePlanar, EdgeParitiesOnBothWidthParities) {
  struct Case {
    int32_t width, edge;
  };
  for (const Case c : {Case{8, 3}, Case{9, 3}, Case{10, 4}, Case{11, 4}}) {
    PlanarSlide scene(c.width, 5, c.width + 3, c.width / 2 + 2);
    scene.Render(0.45, 1.0);
    EXPECT_EQ(scene.out.UsedSamples(), Expected(scene, SlideLuma(c.width, c.edge),
                                                SlideChroma(c.width, c.edge)))
        << "W " << c.width;
    scene.ExpectSound();
  }
}

// ---- Packed renderer: "to" is uncovered in place ---------------------------

TEST(EraseSlidePacked, HalfwayUncoversTheLeftHalfOfTo) {
  PackedSlide scene(640, 6);
  scene.Render(0.5, 1.0);  // eased 0.5: S = 320
  for (int32_t row = 0; row < 6; ++row) {
    for (int byte = 0; byte < 4; ++byte) {
      EXPECT_EQ(scene.out.AtMemory(0, row)[byte], scene.to.AtMemory(0, row)[byte]);
      EXPECT_EQ(scene.out.AtMemory(319, row)[byte],
                scene.to.AtMemory(319, row)[byte]);
      EXPECT_EQ(scene.out.AtMemory(320, row)[byte],
                scene.from.AtMemory(320, row)[byte]);
    }
  }
  EXPECT_EQ(scene.out.Bytes(), Expected(scene, Uncover(320)));
  scene.ExpectSound();
}

TEST(EraseSlidePacked, UsesTheEasedCurve) {
  PackedSlide scene(640, 3);
  scene.Render(0.25, 1.0);  // eased 0.023259016: S = 15 (linear would give 160)
  EXPECT_EQ(scene.out.Bytes(), Expected(scene, Uncover(15)));
  PackedSlide odd(5, 3);
  odd.Render(0.45, 1.0);  // S = 2
  EXPECT_EQ(odd.out.Bytes(), Expected(odd, Uncover(2)));
  odd.ExpectSound();
}

}  // namespace
}  // namespace erasefx::testing
