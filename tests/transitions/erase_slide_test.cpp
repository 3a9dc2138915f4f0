// Erase_slide: a hard edge moves from the left border to the right. The
// planar renderer slides "to" in over the resting "from"; the packed one
// uncovers "to" in place. Every output sample is a copy of one source sample.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

#include "tests/support/frames.h"
#include "tests/support/plugin.h"

namespace erasefx::testing {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Which source sample an output sample copies.
struct Pick {
  bool fromTo;  // true: "to", false: "from"
  int32_t column;
};
using ColumnRule = std::function<Pick(int32_t column)>;

// Three planar frames of one geometry, inputs patterned, output pre-filled
// so that unwritten samples and touched padding show.
struct PlanarScene {
  PlanarBuffer out, from, to;
  std::vector<uint8_t> fromBefore, toBefore, outBefore;

  PlanarScene(int32_t w, int32_t h, int32_t strideY = 0, int32_t strideU = 0)
      : out(w, h, strideY, strideU), from(w, h, strideY, strideU), to(w, h, strideY, strideU) {
    from.FillPattern(11);
    to.FillPattern(22);
    out.FillPattern(33);
    fromBefore = from.AllBytes();
    toBefore = to.AllBytes();
    outBefore = out.AllBytes();
  }
  void Render(double position, double duration) {
    const TransParams params = MakeParams(position, duration);
    PlanarRenderer(kEraseSlide)(out.frame(), from.frame(), to.frame(), &params);
  }
  // Guards intact, inputs unchanged, output padding as it was.
  void ExpectSound() const {
    EXPECT_TRUE(out.GuardsIntact() && from.GuardsIntact() && to.GuardsIntact());
    EXPECT_EQ(from.AllBytes(), fromBefore);
    EXPECT_EQ(to.AllBytes(), toBefore);
    const std::vector<uint8_t> now = out.AllBytes();
    const int32_t strideY = out.frame()->strideY, strideU = out.frame()->strideU;
    const size_t lumaBytes = static_cast<size_t>(strideY) * out.height();
    const size_t chromaBytes = static_cast<size_t>(strideU) * out.chromaHeight();
    for (size_t i = 0; i < now.size(); ++i) {
      const bool luma = i < lumaBytes;
      const size_t inPlane = luma ? i : (i - lumaBytes) % chromaBytes;
      const int32_t column = static_cast<int32_t>(inPlane % (luma ? strideY : strideU));
      if (column >= (luma ? out.width() : out.chromaWidth())) {
        ASSERT_EQ(now[i], outBefore[i]) << "padding byte " << i << " written";
      }
    }
  }
  // The used samples the rules describe, in UsedSamples() order.
  std::vector<uint8_t> Expected(const ColumnRule& luma, const ColumnRule& chroma) const {
    std::vector<uint8_t> samples;
    for (int32_t y = 0; y < out.height(); ++y)
      for (int32_t x = 0; x < out.width(); ++x) {
        const Pick p = luma(x);
        samples.push_back(p.fromTo ? to.Y(p.column, y) : from.Y(p.column, y));
      }
    for (int plane = 0; plane < 2; ++plane)
      for (int32_t cy = 0; cy < out.chromaHeight(); ++cy)
        for (int32_t c = 0; c < out.chromaWidth(); ++c) {
          const Pick p = chroma(c);
          const PlanarBuffer& src = p.fromTo ? to : from;
          samples.push_back(plane == 0 ? src.U(p.column, cy) : src.V(p.column, cy));
        }
    return samples;
  }
};

struct PackedScene {
  PackedBuffer out, from, to;
  std::vector<uint8_t> fromBefore, toBefore, outBefore;

  PackedScene(int32_t w, int32_t h) : out(w, h), from(w, h), to(w, h) {
    from.FillPattern(44);
    to.FillPattern(55);
    out.FillPattern(66);
    fromBefore = from.Bytes();
    toBefore = to.Bytes();
    outBefore = out.Bytes();
  }
  void Render(double position, double duration) {
    const TransParams params = MakeParams(position, duration);
    PackedRenderer(kEraseSlide)(out.handle(), from.handle(), to.handle(), &params);
  }
  void ExpectSound() const {
    EXPECT_TRUE(out.GuardsIntact() && from.GuardsIntact() && to.GuardsIntact());
    EXPECT_EQ(from.Bytes(), fromBefore);
    EXPECT_EQ(to.Bytes(), toBefore);
  }
  // Every memory row follows the same column rule, read with the output's
  // geometry from all three images.
  std::vector<uint8_t> Expected(const ColumnRule& rule) const {
    std::vector<uint8_t> bytes;
    for (int32_t row = 0; row < out.height(); ++row)
      for (int32_t x = 0; x < out.width(); ++x) {
        const Pick p = rule(x);
        const uint8_t* pixel = (p.fromTo ? to : from).bits() +
                               out.rowBytes() * row + 4 * static_cast<size_t>(p.column);
        bytes.insert(bytes.end(), pixel, pixel + 4);
      }
    return bytes;
  }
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

TEST(EraseSlidePlanar, StartsOnFromAndEndsOnTo) {
  for (double duration : {1.0, 30.0, 40.0}) {
    PlanarScene start(64, 36, 80, 40);
    start.Render(0, duration);
    EXPECT_EQ(start.out.UsedSamples(), start.from.UsedSamples());
    start.ExpectSound();

    PlanarScene end(64, 36, 80, 40);
    end.Render(duration, duration);
    EXPECT_EQ(end.out.UsedSamples(), end.to.UsedSamples()) << duration;
    end.ExpectSound();
  }
}

TEST(EraseSlidePlanar, HalfwayShowsTheRightHalfOfToBesideTheRestingFrom) {
  PlanarScene scene(640, 48, 704, 336);  // padded rows
  scene.Render(0.5, 1.0);                // eased fraction exactly 0.5: S = 320
  EXPECT_EQ(scene.out.Y(0, 9), scene.to.Y(320, 9));
  EXPECT_EQ(scene.out.Y(319, 9), scene.to.Y(639, 9));
  EXPECT_EQ(scene.out.Y(320, 9), scene.from.Y(320, 9));
  EXPECT_EQ(scene.out.Y(639, 9), scene.from.Y(639, 9));
  EXPECT_EQ(scene.out.U(0, 4), scene.to.U(160, 4));
  EXPECT_EQ(scene.out.V(160, 4), scene.from.V(160, 4));
  EXPECT_EQ(scene.out.UsedSamples(), scene.Expected(SlideLuma(640, 320), SlideChroma(640, 320)));
  scene.ExpectSound();
}

TEST(EraseSlidePlanar, QuarterWayHasFifteenColumnsOfTo) {
  PlanarScene scene(640, 8);
  scene.Render(0.25, 1.0);  // eased 0.023259016: S = trunc(14.886 + 0.5) = 15
  EXPECT_EQ(scene.out.Y(0, 0), scene.to.Y(625, 0));
  EXPECT_EQ(scene.out.Y(14, 0), scene.to.Y(639, 0));
  EXPECT_EQ(scene.out.Y(15, 0), scene.from.Y(15, 0));
  EXPECT_EQ(scene.out.UsedSamples(), scene.Expected(SlideLuma(640, 15), SlideChroma(640, 15)));
  scene.ExpectSound();
}

// W = 5, S = 2 (eased fraction 0.353 at t = 0.45), odd height, padded rows.
TEST(EraseSlidePlanar, OddWidthTakesHalfTheSourceLumaColumnForChroma) {
  PlanarScene scene(5, 3, 8, 5);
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
    PlanarScene scene(c.width, 5, c.width + 3, c.width / 2 + 2);
    scene.Render(0.45, 1.0);
    EXPECT_EQ(scene.out.UsedSamples(),
              scene.Expected(SlideLuma(c.width, c.edge), SlideChroma(c.width, c.edge)))
        << "W " << c.width;
    scene.ExpectSound();
  }
}

// Outside [0, duration] the eased curve leaves [0, 1]; S is held to 0..W.
TEST(EraseSlidePlanar, PositionsOutsideTheTransition) {
  struct Case {
    double position, duration;
    bool showsTo;
  };
  const Case cases[] = {
      {1.5, 1, false},   // eased 0
      {-0.5, 1, true},   // eased 1
      {-1, 1, true},     // eased 5: S held at W
      {2, 1, false},     // eased -4: S held at 0
      {kNaN, 1, false},  {1, kNaN, false}, {kInf, 1, false}, {-kInf, 1, false},
      {0.5, 0, false},   {0, 0, false},     {1e300, 1, false}, {0.5, kInf, false},
  };
  for (const Case& c : cases) {
    PlanarScene scene(33, 9, 40, 20);
    scene.Render(c.position, c.duration);
    EXPECT_EQ(scene.out.UsedSamples(),
              c.showsTo ? scene.to.UsedSamples() : scene.from.UsedSamples())
        << c.position << " of " << c.duration;
    scene.ExpectSound();
  }
}

// ---- Packed renderer: "to" is uncovered in place ---------------------------

TEST(EraseSlidePacked, StartsOnFromAndEndsOnTo) {
  for (double duration : {1.0, 30.0, 40.0}) {
    PackedScene start(48, 20);
    start.Render(0, duration);
    EXPECT_EQ(start.out.Bytes(), start.from.Bytes());
    start.ExpectSound();
    PackedScene end(48, 20);
    end.Render(duration, duration);
    EXPECT_EQ(end.out.Bytes(), end.to.Bytes()) << duration;
    end.ExpectSound();
  }
}

TEST(EraseSlidePacked, HalfwayUncoversTheLeftHalfOfTo) {
  PackedScene scene(640, 6);
  scene.Render(0.5, 1.0);  // eased 0.5: S = 320
  for (int32_t row = 0; row < 6; ++row) {
    for (int byte = 0; byte < 4; ++byte) {
      EXPECT_EQ(scene.out.AtMemory(0, row)[byte], scene.to.AtMemory(0, row)[byte]);
      EXPECT_EQ(scene.out.AtMemory(319, row)[byte], scene.to.AtMemory(319, row)[byte]);
      EXPECT_EQ(scene.out.AtMemory(320, row)[byte], scene.from.AtMemory(320, row)[byte]);
    }
  }
  EXPECT_EQ(scene.out.Bytes(), scene.Expected(Uncover(320)));
  scene.ExpectSound();
}

TEST(EraseSlidePacked, UsesTheEasedCurve) {
  PackedScene scene(640, 3);
  scene.Render(0.25, 1.0);  // eased 0.023259016: S = 15 (linear would give 160)
  EXPECT_EQ(scene.out.Bytes(), scene.Expected(Uncover(15)));
  PackedScene odd(5, 3);
  odd.Render(0.45, 1.0);  // S = 2
  EXPECT_EQ(odd.out.Bytes(), odd.Expected(Uncover(2)));
  odd.ExpectSound();
}

TEST(EraseSlidePacked, PositionsOutsideTheTransition) {
  struct Case {
    double position, duration;
    bool showsTo;
  };
  const Case cases[] = {
      {1.5, 1, false}, {-0.5, 1, true}, {-1, 1, true},     {2, 1, false},
      {kNaN, 1, false}, {1, kNaN, false}, {kInf, 1, false}, {0.5, 0, false},
      {0, 0, false},   {1e300, 1, false}, {-1e300, 1, true},  // eased NaN, then +inf
  };
  for (const Case& c : cases) {
    PackedScene scene(17, 5);
    scene.Render(c.position, c.duration);
    EXPECT_EQ(scene.out.Bytes(), c.showsTo ? scene.to.Bytes() : scene.from.Bytes())
        << c.position << " of " << c.duration;
    scene.ExpectSound();
  }
}

}  // namespace
}  // namespace erasefx::testing
