// Push: "to" enters from the left and pushes "from" out to the right, both
// rigid. The packed renderer refuses "from" and "to" images of different
// pixel counts and says so once through the host logger.
#include <gtest/gtest.h>

#include <cstdarg>
#include <functional>
#include <string>
#include <vector>

#include "qor_logger.h"
#include "tarn_image.h"
#include "tests/support/frames.h"
#include "tests/support/plugin.h"
#include "tests/support/scene.h"

namespace erasefx::testing {
namespace {

// Three frames of one geometry, inputs patterned, the output pre-filled so
// that unwritten samples and touched padding show.
struct PlanarPush : PlanarScene {
  PlanarPush(int32_t w, int32_t h, int32_t strideY = 0, int32_t strideU = 0)
      : PlanarScene(kPush, {w, h, strideY, strideU},
                    {Pattern(33), Pattern(11), Pattern(22)}) {}
  // Guards intact, inputs unchanged, output padding as it was.
  void ExpectSound() const {
    ExpectInputsUntouched();
    ExpectPaddingUntouched();
  }
};

struct PackedPush : PackedScene {
  PackedPush(int32_t w, int32_t h) : PackedPush(w, h, w, h, w, h) {}
  PackedPush(int32_t w, int32_t h, int32_t wf, int32_t hf, int32_t wt, int32_t ht)
      : PackedScene(kPush, {w, h}, {wf, hf}, {wt, ht},
                    {Pattern(66), Pattern(44), Pattern(55)}) {}
  void ExpectSound() const { ExpectInputsUntouched(); }
};

// The push picture for S columns entered on a row of width w: x < S shows
// "to" column w - S + x, the rest "from" column x - S.
ColumnRule PushLuma(int32_t w, int32_t s) {
  return [=](int32_t x) {
    return x < s ? Pick{true, w - s + x} : Pick{false, x - s};
  };
}
ColumnRule PushChroma(int32_t w, int32_t s) {
  return [=](int32_t c) {
    const int32_t x = 2 * c;
    return x < s ? Pick{true, (x - s + w) / 2} : Pick{false, (x - s) / 2};
  };
}

// ---- Planar renderer -------------------------------------------------------

TEST(PushPlanar, HalfwayShowsTheRightHalfOfToThenTheLeftHalfOfFrom) {
  PlanarPush scene(640, 48, 704, 336);  // padded rows
  scene.Render(0.5, 1.0);               // eased fraction exactly 0.5: S = 320
  EXPECT_EQ(scene.out.Y(0, 7), scene.to.Y(320, 7));
  EXPECT_EQ(scene.out.Y(319, 7), scene.to.Y(639, 7));
  EXPECT_EQ(scene.out.Y(320, 7), scene.from.Y(0, 7));
  EXPECT_EQ(scene.out.Y(639, 7), scene.from.Y(319, 7));
  EXPECT_EQ(scene.out.U(0, 3), scene.to.U(160, 3));
  EXPECT_EQ(scene.out.V(160, 3), scene.from.V(0, 3));
  EXPECT_EQ(scene.out.UsedSamples(),
            Expected(scene, PushLuma(640, 320), PushChroma(640, 320)));
  scene.ExpectSound();
}

TEST(PushPlanar, QuarterWayHasFifteenColumnsOfTo) {
  PlanarPush scene(640, 8);
  scene.Render(0.25, 1.0);  // eased 0.023259016: S = trunc(14.886 + 0.5) = 15
  EXPECT_EQ(scene.out.UsedSamples(),
            Expected(scene, PushLuma(640, 15), PushChroma(640, 15)));
  scene.ExpectSound();
}

// W = 5, S = 2 (eased fraction 0.353 at t = 0.45), odd height, padded rows.
TEST(PushPlanar, OddWidthTakesHalfTheSourceLumaColumnForChroma) {
  PlanarPush scene(5, 3, 8, 5);
  scene.Render(0.45, 1.0);
  for (int32_t y = 0; y < 3; ++y) {
    EXPECT_EQ(scene.out.Y(0, y), scene.to.Y(3, y));
    EXPECT_EQ(scene.out.Y(1, y), scene.to.Y(4, y));
    EXPECT_EQ(scene.out.Y(2, y), scene.from.Y(0, y));
    EXPECT_EQ(scene.out.Y(3, y), scene.from.Y(1, y));
    EXPECT_EQ(scene.out.Y(4, y), scene.from.Y(2, y));
  }
  for (int32_t cy = 0; cy < 2; ++cy) {
    EXPECT_EQ(scene.out.U(0, cy), scene.to.U(1, cy));
    EXPECT_EQ(scene.out.U(1, cy), scene.from.U(0, cy));
    EXPECT_EQ(scene.out.U(2, cy), scene.from.U(1, cy));
    EXPECT_EQ(scene.out.V(0, cy), scene.to.V(1, cy));
    EXPECT_EQ(scene.out.V(1, cy), scene.from.V(0, cy));
    EXPECT_EQ(scene.out.V(2, cy), scene.from.V(1, cy));
  }
  scene.ExpectSound();
}

// Both parities of S on both parities of W: the chroma runs start at half
// an odd column when W - S or S is odd. The eased fraction at t = 0.45 is
// 0.353.
TEST(PushPlanar, PushDistanceParitiesOnBothWidthParities) {
  struct Case {
    int32_t width, pushed;
  };
  for (const Case c : {Case{8, 3}, Case{9, 3}, Case{10, 4}, Case{11, 4}}) {
    PlanarPush scene(c.width, 5, c.width + 3, c.width / 2 + 2);
    scene.Render(0.45, 1.0);
    EXPECT_EQ(scene.out.UsedSamples(), Expected(scene, PushLuma(c.width, c.pushed),
                                                PushChroma(c.width, c.pushed)))
        << "W " << c.width;
    scene.ExpectSound();
  }
}

// ---- Packed renderer -------------------------------------------------------

TEST(PushPacked, HalfwayMovesWholePixelsInEveryRow) {
  PackedPush scene(640, 6);
  scene.Render(20, 40);  // linear 0.5: S = 320
  for (int32_t row = 0; row < 6; ++row) {
    for (int byte = 0; byte < 4; ++byte) {
      EXPECT_EQ(scene.out.AtMemory(0, row)[byte], scene.to.AtMemory(320, row)[byte]);
      EXPECT_EQ(scene.out.AtMemory(319, row)[byte],
                scene.to.AtMemory(639, row)[byte]);
      EXPECT_EQ(scene.out.AtMemory(320, row)[byte],
                scene.from.AtMemory(0, row)[byte]);
      EXPECT_EQ(scene.out.AtMemory(639, row)[byte],
                scene.from.AtMemory(319, row)[byte]);
    }
  }
  EXPECT_EQ(scene.out.Bytes(), Expected(scene, PushLuma(640, 320)));
  scene.ExpectSound();
}

TEST(PushPacked, UsesTheLinearFraction) {
  PackedPush scene(640, 2);
  scene.Render(0.25, 1.0);  // linear: S = 160 (the eased curve would give 15)
  EXPECT_EQ(scene.out.Bytes(), Expected(scene, PushLuma(640, 160)));
  scene.ExpectSound();
}

// ---- The size check and its message ---------------------------------------

// Records what the renderer asks of the logger. The level test answers as
// told; the formatted write keeps the format, the formatted text and, for the
// size message, its six arguments.
class CapturingLogger final : public HostLogger {
 public:
  explicit CapturingLogger(int32_t enabled) : enabled_(enabled) {}

  const char16_t* Name() const override { return u"capture"; }
  int32_t Threshold() const override { return 0; }
  void SetThreshold(int32_t) override { ++otherCalls; }
  void WriteText(int32_t, const char16_t*) override { ++otherCalls; }
  void WriteFormattedV(int32_t, const char16_t*, va_list) override { ++otherCalls; }
  void Flush() override { ++otherCalls; }
  int32_t IsEnabled(int32_t level) override {
    levelTests.push_back(level);
    return enabled_;
  }
  void WriteFormatted(int32_t level, const char16_t* format, ...) override {
    writeLevels.push_back(level);
    formats.emplace_back(format);
    va_list args;
    va_start(args, format);
    texts.push_back(QorFormatUtf8(format, args));
    va_end(args);
    if (formats.back() != kSizeFormat) return;
    va_start(args, format);
    for (int i = 0; i < 4; ++i) sizes.push_back(va_arg(args, int));
    fileName = va_arg(args, const char16_t*);
    line = va_arg(args, int);
    va_end(args);
  }

  static constexpr const char16_t* kSizeFormat =
      u"TrPushRGB input size not equal,input1:[%d, %d],input2:[%d,%d]  [%ls, %d]";

  std::vector<int32_t> levelTests, writeLevels;
  std::vector<std::u16string> formats;
  std::vector<std::string> texts;
  std::vector<int> sizes;
  std::u16string fileName;
  int line = 0;
  int otherCalls = 0;

 private:
  int32_t enabled_;
};

// Installs a logger as the host's default for one test and puts the previous
// one back afterwards.
class ScopedDefaultLogger {
 public:
  explicit ScopedDefaultLogger(HostLogger* logger)
      : previous_(QorSetDefaultLogger(logger)) {}
  ~ScopedDefaultLogger() { QorSetDefaultLogger(previous_); }

 private:
  HostLogger* previous_;
};

TEST(PushSizeCheck, DifferentPixelCountsAreLoggedOnceAndNothingIsDrawn) {
  CapturingLogger logger(1);
  ScopedDefaultLogger installed(&logger);
  PackedPush scene(1920, 1080, 1920, 1080, 1280, 720);
  scene.Render(0.5, 1.0);

  EXPECT_EQ(logger.levelTests, std::vector<int32_t>{64});
  ASSERT_EQ(logger.writeLevels, std::vector<int32_t>{64});
  EXPECT_EQ(logger.formats[0], std::u16string(CapturingLogger::kSizeFormat));
  EXPECT_EQ(logger.sizes, (std::vector<int>{1920, 1080, 1280, 720}));
  EXPECT_EQ(logger.fileName, u"push.cpp");
  EXPECT_EQ(logger.line, 4102);
  EXPECT_EQ(logger.texts[0],
            "TrPushRGB input size not equal,input1:[1920, 1080],input2:[1280,720]  "
            "[push.cpp, 4102]");
  EXPECT_EQ(logger.otherCalls, 0);
  EXPECT_EQ(scene.out.Bytes(), scene.outBefore());
  scene.ExpectSound();
}

TEST(PushSizeCheck, TheOutputSizeTakesNoPartInTheCheck) {
  CapturingLogger logger(1);
  ScopedDefaultLogger installed(&logger);
  PackedPush scene(8, 4, 6, 5, 5, 7);  // "from" and "to" differ, output is neither
  scene.Render(0.5, 1.0);
  EXPECT_EQ(logger.sizes, (std::vector<int>{6, 5, 5, 7}));
  EXPECT_EQ(scene.out.Bytes(), scene.outBefore());
  scene.ExpectSound();
}

TEST(PushSizeCheck, NullLoggerOrDisabledLevelWritesNothingAndDrawsNothing) {
  {
    ScopedDefaultLogger none(nullptr);
    PackedPush scene(64, 32, 64, 32, 32, 32);
    scene.Render(0.5, 1.0);
    EXPECT_EQ(scene.out.Bytes(), scene.outBefore());
    scene.ExpectSound();
  }
  CapturingLogger disabled(0);
  ScopedDefaultLogger installed(&disabled);
  PackedPush scene(64, 32, 64, 32, 32, 32);
  scene.Render(0.5, 1.0);
  EXPECT_EQ(disabled.levelTests, std::vector<int32_t>{64});
  EXPECT_TRUE(disabled.writeLevels.empty());
  EXPECT_EQ(disabled.otherCalls, 0);
  EXPECT_EQ(scene.out.Bytes(), scene.outBefore());
  scene.ExpectSound();
}

TEST(PushSizeCheck, EqualPixelCountsOfDifferentShapesPass) {
  CapturingLogger logger(1);
  ScopedDefaultLogger installed(&logger);
  PackedPush scene(640, 480, 640, 480, 480, 640);
  scene.Render(1.0, 1.0);  // S = W: the output is "to", read as 640-pixel rows
  EXPECT_TRUE(logger.levelTests.empty());
  EXPECT_TRUE(logger.writeLevels.empty());
  EXPECT_EQ(scene.out.Bytes(), scene.to.Bytes());
  scene.ExpectSound();
}

// The counts are compared as 32-bit products: 65536 x 65537 wraps to 65536,
// the count of a 65536 x 1 image, so the check passes. Neither handle is read
// beyond the output's own small geometry.
TEST(PushSizeCheck, PixelCountsAreThirtyTwoBitProducts) {
  CapturingLogger logger(1);
  ScopedDefaultLogger installed(&logger);
  PackedPush scene(4, 3);
  ImageHandle bigFrom = ImageWrap(65536, 65537, scene.from.bits(), 0);
  ImageHandle wideTo = ImageWrap(65536, 1, scene.to.bits(), 0);
  const TransParams params = MakeParams(0.5, 1.0);
  PackedRenderer(kPush)(scene.out.handle(), bigFrom, wideTo, &params);
  EXPECT_TRUE(logger.writeLevels.empty());
  EXPECT_EQ(scene.out.Bytes(), Expected(scene, PushLuma(4, 2)));

  // Without wrapping the counts differ, and the sizes are reported as read.
  ImageHandle tallTo = ImageWrap(65536, 2, scene.to.bits(), 0);
  PackedRenderer(kPush)(scene.out.handle(), bigFrom, tallTo, &params);
  EXPECT_EQ(logger.sizes, (std::vector<int>{65536, 65537, 65536, 2}));
  ImageFree(bigFrom);
  ImageFree(wideTo);
  ImageFree(tallTo);
  scene.ExpectSound();
}

}  // namespace
}  // namespace erasefx::testing
