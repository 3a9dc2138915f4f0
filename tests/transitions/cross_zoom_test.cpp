// CrossZoom through the table's renderers on guarded frames: the curve and
// per-call values, sample positions and averages at known jitter draws, the
// serial and parallel packed paths, chroma, and a "from" image of another
// size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>

#include "frame/cpu.h"
#include "frame/random.h"
#include "kernels/random_percents.h"
#include "tests/support/frames.h"
#include "tests/support/plugin.h"
#include "tests/support/scene.h"
#include "tests/support/simd_levels.h"
#include "transitions/cross_zoom_body.h"

namespace erasefx::testing {
namespace {

// A fresh thread starts the unseeded generator sequence, in the plug-in and
// here alike, so what a renderer draws there is known.
void OnFreshThread(const std::function<void()>& work) { std::thread(work).join(); }

std::vector<int> JitterDraws(int count) {
  std::vector<int> draws;
  OnFreshThread([&] {
    for (int i = 0; i < count; ++i) draws.push_back(RuntimeRand() % 100);
  });
  return draws;
}

// Zeroed inputs the tests fill, the output one value; every render checks
// guards and inputs.
struct PackedCall : PackedScene {
  PackedCall(int32_t w, int32_t h) : PackedCall(w, h, w, h) {}
  PackedCall(int32_t w, int32_t h, int32_t fromW, int32_t fromH)
      : PackedScene(kCrossZoom, {w, h}, {fromW, fromH}, {w, h},
                    {Uniform(0x77), {}, {}}) {}
  void Render(double position, double duration = 1) {
    RenderChecked(position, duration);
  }
};

struct PlanarCall : PlanarScene {
  PlanarCall(int32_t w, int32_t h, int32_t strideY = 0, int32_t strideU = 0)
      : PlanarScene(kCrossZoom, {w, h, strideY, strideU}, {Uniform(0x77), {}, {}}) {}
  void Render(double position, double duration = 1) {
    RenderChecked(position, duration);
  }
};

// ---- Curve and per-call values ---------------------------------------------

TEST(CrossZoomCurve, ExpoInOutTable) {
  const struct {
    float t, expected;
  } cases[] = {{0.0f, 0.0f},        {0.1f, 0.001953125f}, {0.25f, 0.015625f},
               {0.4f, 0.12500001f}, {0.5f, 0.5f},         {0.6f, 0.87500006f},
               {0.75f, 0.984375f},  {0.9f, 0.998046875f}, {1.0f, 1.0f}};
  for (const auto& c : cases) EXPECT_EQ(ExpoInOut(0, 1, 1, c.t), c.expected) << c.t;
}

TEST(CrossZoomCurve, ExpoInOutEndsAndNaN) {
  EXPECT_EQ(ExpoInOut(3, 4, 2, 0), 3.0f);  // t = 0 gives b
  EXPECT_EQ(ExpoInOut(3, 4, 2, 2), 7.0f);  // t = d gives b + c
  EXPECT_TRUE(
      std::isnan(ExpoInOut(0, 1, 1, std::numeric_limits<float>::quiet_NaN())));
}

TEST(CrossZoomCurve, BlurAndCentre) {
  const struct {
    float h, blur, centre;
  } cases[] = {{0.0f, 0.0f, 0.25f},
               {0.25f, 0.25f, 0.375f},
               {0.5f, 0.5f, 0.5f},
               {0.75f, 0.25f, 0.625f},
               {1.0f, 0.0f, 0.75f}};
  for (const auto& c : cases) {
    const CrossZoomValues v = CrossZoomValues::ForProgress(c.h);
    EXPECT_NEAR(v.blur, c.blur, 1e-7) << c.h;
    EXPECT_EQ(v.centerFactor, c.centre) << c.h;
  }
  const CrossZoomValues half = CrossZoomValues::For(MakeParams(0.5, 1));
  EXPECT_EQ(half.h, 0.5f);
  EXPECT_EQ(half.mix, 0.5f);
  EXPECT_EQ(half.blur, 0.5f);
  const CrossZoomValues start = CrossZoomValues::For(MakeParams(0, 1));
  EXPECT_EQ(start.mix, 0.0f);
  EXPECT_EQ(start.blur, 0.0f);
}

// ---- Samples at h = 0.5, 100 x 60, pixel (0, 0) --------------------------

TEST(CrossZoomSamples, PositionsHalfwayAtTheCorner) {
  const CrossZoomValues v = CrossZoomValues::For(MakeParams(0.5, 1));
  const struct {
    int r;
    int cols[6];
    int rows[6];
  } cases[] = {{0, {0, 2, 5, 7, 10, 12}, {0, 1, 3, 4, 6, 7}},
               {99, {2, 4, 7, 9, 12, 14}, {1, 2, 4, 5, 7, 8}}};
  for (const auto& c : cases) {
    for (int j = 0; j < 6; ++j) {
      const ZoomSample s = CrossZoomSampleAt(v, 100, 60, 0, 0, c.r, j);
      EXPECT_EQ(s.col, c.cols[j]) << "r " << c.r << " j " << j;
      EXPECT_EQ(s.row, c.rows[j]) << "r " << c.r << " j " << j;
    }
  }
  const float weights[6] = {0, 0.36f, 0.64f, 0.84f, 0.96f, 1};
  for (int j = 0; j < 6; ++j) {
    EXPECT_NEAR(CrossZoomSampleAt(v, 100, 60, 0, 0, 0, j).weight, weights[j], 1e-6);
  }
}

// Draws on this (fresh) thread until the next draw is r.
void AdvanceTo(int r) {
  int k = 0;
  for (int draw : JitterDraws(5000)) {
    if (draw == r) break;
    ++k;
  }
  ASSERT_LT(k, 5000) << "no draw " << r;
  for (int i = 0; i < k; ++i) RuntimeRand();
}

// One pixel through the loop body, its jitter draw forced to r.
std::vector<uint8_t> BodyPixel(uint8_t from, uint8_t to, float h, int r) {
  PackedBuffer out(1, 1), fromImage(1, 1), toImage(1, 1);
  fromImage.Fill(from);
  toImage.Fill(to);
  PackedImages images;
  images.width = images.height = 1;
  images.rowSize = 4;
  images.out = out.bits();
  images.from = fromImage.bits();
  images.to = toImage.bits();
  OnFreshThread([&] {
    AdvanceTo(r);
    const PackedViews views(images);
    const ParallelCrossZoom body(views, CrossZoomValues::ForProgress(h));
    body(cv::Range(0, 1));
  });
  return out.Bytes();
}

std::vector<uint8_t> Uniform(uint8_t v) { return std::vector<uint8_t>(4, v); }

TEST(CrossZoomSamples, BodyAveragesFiveSamples) {
  // Uniform "from" 200 and "to" 100 halfway: 150 for r = 0, 37 and 99.
  for (int r : {0, 37, 99})
    EXPECT_EQ(BodyPixel(200, 100, 0.5f, r), Uniform(150)) << r;
  // At the start the average of equal values can truncate one below.
  EXPECT_EQ(BodyPixel(51, 9, 0.0f, 0), Uniform(50));
  EXPECT_EQ(BodyPixel(255, 9, 0.0f, 21), Uniform(254));
  EXPECT_EQ(BodyPixel(255, 9, 0.0f, 0), Uniform(255));
}

// The 6-sample paths on a fresh thread: pixel k takes draw k.
TEST(CrossZoomSamples, SerialAndPlanarAverageSixSamples) {
  const std::vector<int> draws = JitterDraws(1000);
  PackedCall packed(40, 25);
  packed.from.Fill(200);
  packed.to.Fill(100);
  OnFreshThread([&] { packed.Render(0.5); });
  PlanarCall planar(40, 25);
  planar.from.Fill(200, 200, 200);
  planar.to.Fill(100, 100, 100);
  OnFreshThread([&] { planar.Render(0.5); });

  int seen[100] = {};
  for (int k = 0; k < 1000; ++k) {
    const int r = draws[k];
    if (r != 0 && r != 37 && r != 99) continue;
    ++seen[r];
    const int expected = r == 99 ? 149 : 150;
    EXPECT_EQ(packed.out.Bytes()[4 * k], expected) << "pixel " << k << " r " << r;
    EXPECT_EQ(planar.out.Y(k % 40, k / 40), expected) << "pixel " << k << " r " << r;
  }
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[37], 0);
  EXPECT_GT(seen[99], 0);
}

// ---- The ends ----------------------------------------------------------------

// Every output byte is the source's or one below, and some are one below.
void ExpectSourceUpToOneUnit(const std::vector<uint8_t>& out,
                             const std::vector<uint8_t>& source) {
  ASSERT_EQ(out.size(), source.size());
  int below = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const bool same = out[i] == source[i];
    const bool oneBelow = out[i] + 1 == source[i];
    ASSERT_TRUE(same || oneBelow)
        << "byte " << i << ": " << int(out[i]) << " vs " << int(source[i]);
    below += oneBelow;
  }
  EXPECT_GT(below, 0);
}

TEST(CrossZoomEnds, StartIsFromAndEndIsToUpToOneUnit) {
  for (auto [w, h] : {std::pair{30, 20}, std::pair{64, 48}}) {  // serial, parallel
    for (double position : {0.0, 1.0}) {
      PackedCall packed(w, h);
      packed.from.FillPattern(3);
      packed.to.FillPattern(4);
      packed.Render(position);
      ExpectSourceUpToOneUnit(packed.out.Bytes(), position == 0 ? packed.from.Bytes()
                                                                : packed.to.Bytes());

      PlanarCall planar(w + 1, h + 1);
      planar.from.FillPattern(5);
      planar.to.FillPattern(6);
      planar.Render(position);
      ExpectSourceUpToOneUnit(planar.out.UsedSamples(),
                              position == 0 ? planar.from.UsedSamples()
                                            : planar.to.UsedSamples());
    }
  }
}

// ---- Serial and parallel packed paths ---------------------------------------

// With one worker the library runs the body over the whole range on the
// calling thread, so a fresh thread's draws are known in the parallel path
// too. Halfway, uniform 200 / 100: r = 99 gives 149 with six samples and
// 150 with five, r = 23 the other way round.
TEST(CrossZoomPaths, ThousandPixelsSerialSixSamplesOneMoreParallelFive) {
  const int previousThreads = cv::getNumThreads();
  cv::setNumThreads(1);
  const std::vector<int> draws = JitterDraws(1001);
  const struct {
    int w, h, at99, at23;
  } cases[] = {{40, 25, 149, 150}, {7, 143, 150, 149}};
  for (const auto& c : cases) {
    PackedCall call(c.w, c.h);
    call.from.Fill(200);
    call.to.Fill(100);
    OnFreshThread([&] { call.Render(0.5); });
    int checked = 0;
    for (int k = 0; k < c.w * c.h; ++k) {
      if (draws[k] == 99) {
        EXPECT_EQ(call.out.Bytes()[4 * k], c.at99) << c.w * c.h;
      }
      if (draws[k] == 23) {
        EXPECT_EQ(call.out.Bytes()[4 * k], c.at23) << c.w * c.h;
      }
      checked += draws[k] == 99 || draws[k] == 23;
    }
    EXPECT_GT(checked, 1);
  }
  cv::setNumThreads(previousThreads);
}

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

TEST(CrossZoomPaths, BodyOverSingleIndicesEqualsOneRunOverTheRange) {
  auto picture = [](bool singleIndices) {
    PackedCall call(40, 30);
    call.from.FillPattern(7);
    call.to.FillPattern(8);
    const PackedImages images = ImagesOf(call);
    OnFreshThread([&] {
      const PackedViews views(images);
      const ParallelCrossZoom body(views, CrossZoomValues::For(MakeParams(0.4, 1)));
      if (singleIndices) {
        for (int i = 0; i < 1200; ++i) body(cv::Range(i, i + 1));
      } else {
        body(cv::Range(0, 1200));
      }
    });
    return call.out.Bytes();
  };
  EXPECT_EQ(picture(true), picture(false));
}

TEST(CrossZoomPaths, ConcurrentCallsOnDistinctImages) {
  constexpr int kThreads = 4;
  std::vector<std::unique_ptr<PackedCall>> calls;
  for (int t = 0; t < kThreads; ++t) {
    calls.push_back(std::make_unique<PackedCall>(320, 180));
    calls[t]->from.FillPattern(100 + t);
    calls[t]->to.FillPattern(200 + t);
  }
  for (int round = 0; round < 3; ++round) {
    const double position = round % 2 == 0 ? 0.0 : 1.0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        const TransParams params = MakeParams(position, 1);
        PackedRenderer(kCrossZoom)(calls[t]->out.handle(), calls[t]->from.handle(),
                                   calls[t]->to.handle(), &params);
      });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
      EXPECT_TRUE(calls[t]->out.GuardsIntact());
      ExpectSourceUpToOneUnit(calls[t]->out.Bytes(), position == 0
                                                         ? calls[t]->from.Bytes()
                                                         : calls[t]->to.Bytes());
    }
  }
}

// ---- Planar chroma -------------------------------------------------------------

// The packed serial path applies the same rule per byte. Packed images whose
// bytes 0, 1, 2 hold a planar frame's U, Y, V at each pixel (chroma of the
// pixel's block) therefore give, on a fresh thread, every planar pixel's
// results; a planar chroma sample must equal those of its block's last
// pixel in visiting order.
TEST(CrossZoomPlanar, ChromaIsDecidedByTheLastPixelOfItsBlock) {
  for (auto [w, h] : {std::pair{3, 3}, std::pair{31, 31}, std::pair{30, 20}}) {
    PlanarCall planar(w, h);
    planar.from.FillPattern(31);
    planar.to.FillPattern(32);
    PackedCall packed(w, h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        uint8_t* f = packed.from.AtMemory(x, y);
        uint8_t* t = packed.to.AtMemory(x, y);
        f[0] = planar.from.U(x / 2, y / 2), f[1] = planar.from.Y(x, y);
        f[2] = planar.from.V(x / 2, y / 2), f[3] = 0;
        t[0] = planar.to.U(x / 2, y / 2), t[1] = planar.to.Y(x, y);
        t[2] = planar.to.V(x / 2, y / 2), t[3] = 0;
      }
    }
    OnFreshThread([&] { planar.Render(0.5); });
    OnFreshThread([&] { packed.Render(0.5); });

    int blocksWithDifferentPixels = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        EXPECT_EQ(planar.out.Y(x, y), packed.out.AtMemory(x, y)[1]) << x << "," << y;
      }
    }
    for (int cy = 0; cy < (h + 1) / 2; ++cy) {
      for (int cx = 0; cx < (w + 1) / 2; ++cx) {
        const int lastX = std::min(2 * cx + 1, w - 1),
                  lastY = std::min(2 * cy + 1, h - 1);
        const uint8_t* last = packed.out.AtMemory(lastX, lastY);
        EXPECT_EQ(planar.out.U(cx, cy), last[0])
            << w << "x" << h << " " << cx << "," << cy;
        EXPECT_EQ(planar.out.V(cx, cy), last[2])
            << w << "x" << h << " " << cx << "," << cy;
        blocksWithDifferentPixels +=
            packed.out.AtMemory(2 * cx, 2 * cy)[0] != last[0];
      }
    }
    if (w > 3) {
      EXPECT_GT(blocksWithDifferentPixels, 0);
    }
  }
}

// ---- A "from" image of another size -----------------------------------------

// The loop runs over the "from" image's pixels but addresses every image
// with the output's geometry: unless the pixel counts agree the output
// stays cleared. A "from" image of fewer pixels than the output is refused
// before that, as by every renderer: the output stays as handed in.
TEST(CrossZoomSafety, FromImageOfAnotherSize) {
  enum class Shows { kCleared, kDrawn, kUntouched };
  const struct {
    int fromW, fromH;
    Shows shows;
  } cases[] = {{50, 40, Shows::kCleared},
               {40, 31, Shows::kCleared},
               {10, 10, Shows::kUntouched},
               {60, 20, Shows::kDrawn},
               {40, 30, Shows::kDrawn}};
  for (const auto& c : cases) {
    PackedCall call(40, 30, c.fromW, c.fromH);
    call.from.Fill(200);
    call.to.Fill(100);
    call.out.Fill(7);
    const std::vector<uint8_t> before = call.out.Bytes();
    call.Render(0.5);
    const std::vector<uint8_t> bytes = call.out.Bytes();
    const bool allZero =
        std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
    SCOPED_TRACE(::testing::Message() << c.fromW << "x" << c.fromH);
    EXPECT_EQ(allZero, c.shows == Shows::kCleared);
    EXPECT_EQ(bytes == before, c.shows == Shows::kUntouched);
  }
}

// ---- Every SIMD level draws the same pictures ------------------------------------

// On a fresh thread with one worker the draws follow pixel order in both
// renderers, so every level the processor has must give the plain bytes,
// padding included, at positions inside and far outside the range.
TEST(CrossZoomLevels, EveryLevelDrawsThePlainPicture) {
  const int previousThreads = cv::getNumThreads();
  cv::setNumThreads(1);
  const struct {
    int w, h;
    double position;
  } cases[] = {{333, 201, 0.5},
               {333, 201, 0.3},
               {64, 36, 2.3},
               {31, 33, -1.2},
               {7, 5, 0.7},
               {250, 4, kNaN},
               {40, 25, 0.5},
               // several strips of tiles and bands of rows, odd sizes
               {1101, 67, 0.5},
               {1100, 70, 0.45},
               {530, 97, 1.9}};
  for (const auto& c : cases) {
    std::vector<uint8_t> plainPacked, plainPlanar;
    for (SimdLevel level : AvailableSimdLevels()) {
      const ScopedSimdLevel at(level);
      PackedCall packed(c.w, c.h);
      packed.from.FillPattern(11);
      packed.to.FillPattern(12);
      OnFreshThread([&] { packed.Render(c.position); });
      PlanarCall planar(c.w, c.h, c.w + 5, (c.w + 1) / 2 + 3);
      planar.from.FillPattern(13);
      planar.to.FillPattern(14);
      OnFreshThread([&] { planar.Render(c.position); });
      if (level == SimdLevel::kPlain) {
        plainPacked = packed.out.Bytes();
        plainPlanar = planar.out.AllBytes();
        continue;
      }
      EXPECT_EQ(packed.out.Bytes(), plainPacked)
          << SimdLevelName(level) << " " << c.w << "x" << c.h << " at "
          << c.position;
      EXPECT_EQ(planar.out.AllBytes(), plainPlanar)
          << SimdLevelName(level) << " " << c.w << "x" << c.h << " at "
          << c.position;
    }
  }
  cv::setNumThreads(previousThreads);
}

// ---- Workers change nothing
// ---------------------------------------------------------

// Both renderers spread a large picture over the workers and still give
// pixel k the k-th draw after the calling thread's state: any worker count
// draws the one-worker picture, from any starting state, and leaves the
// calling thread's state one draw a pixel on. Sizes around the planar
// path's bands and its serial limit, odd ones, and the packed threshold.
TEST(CrossZoomWorkers, AnyWorkerCountDrawsTheOneWorkerPicture) {
  const int previousThreads = cv::getNumThreads();
  const struct {
    int w, h;
    double position;
  } cases[] = {{640, 360, 0.5}, {401, 203, 0.35}, {1001, 131, 0.6},
               {256, 257, 0.5}, {50, 21, 0.5},    {255, 257, 1.4}};
  for (const auto& c : cases) {
    for (uint32_t start : {kRandFirstState, 0xC0FFEEu}) {
      std::vector<uint8_t> onePacked, onePlanar;
      for (int workers : {1, 3, 8}) {
        cv::setNumThreads(workers);
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " from " << start
                                          << " on " << workers << " workers");
        const uint32_t after =
            LeapRandState(start, static_cast<uint64_t>(c.w) * c.h);
        PackedCall packed(c.w, c.h);
        packed.from.FillPattern(21);
        packed.to.FillPattern(22);
        PlanarCall planar(c.w, c.h, c.w + 3, (c.w + 1) / 2 + 1);
        planar.from.FillPattern(23);
        planar.to.FillPattern(24);
        uint32_t packedAfter = 0, planarAfter = 0;
        // The renderers linked in here, whose generator this thread holds
        // (the loaded plug-in keeps its own).
        const TransParams params = MakeParams(c.position, 1);
        OnFreshThread([&] {
          SetRuntimeRandState(start);
          TrCrossZoomRGB(packed.out.handle(), packed.from.handle(),
                         packed.to.handle(), &params);
          packedAfter = RuntimeRandState();
          SetRuntimeRandState(start);
          TrCrossZoomYUV(planar.out.frame(), planar.from.frame(), planar.to.frame(),
                         &params);
          planarAfter = RuntimeRandState();
        });
        EXPECT_TRUE(packed.out.GuardsIntact());
        EXPECT_TRUE(planar.out.GuardsIntact());
        EXPECT_EQ(packedAfter, after);
        EXPECT_EQ(planarAfter, after);
        if (workers == 1) {
          onePacked = packed.out.Bytes();
          onePlanar = planar.out.AllBytes();
          continue;
        }
        EXPECT_EQ(packed.out.Bytes(), onePacked);
        EXPECT_EQ(planar.out.AllBytes(), onePlanar);
      }
    }
  }
  cv::setNumThreads(previousThreads);
}

}  // namespace
}  // namespace erasefx::testing
