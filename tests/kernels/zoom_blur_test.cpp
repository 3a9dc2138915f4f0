// The zoom-blur kernels: the jitter table's known values, the faded planes,
// and every SIMD level held to the plain code's bytes on random runs,
// including calls whose positions are NaN, infinite or far outside the
// picture.
#include "kernels/zoom_blur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "frame/cpu.h"
#include "tests/support/simd_levels.h"

namespace erasefx {
namespace {

using testing::AvailableSimdLevels;
using testing::ScopedSimdLevel;

// ---- Jitter table --------------------------------------------------------------

TEST(ZoomJitter, KnownOffsetsAndWeights) {
  const ZoomJitterTable& t = ZoomJitterValues();
  const float weightsAtZero[6] = {0, 0.36f, 0.64f, 0.84f, 0.96f, 1};
  for (int j = 0; j < 6; ++j) {
    EXPECT_NEAR(t.weight[j][0], weightsAtZero[j], 1e-6) << j;
  }
  EXPECT_EQ(t.offset[5][0], 0.5f);
  EXPECT_EQ(t.weight[5][0], 1.0f);  // the weight peaks at o = 0.5
  EXPECT_EQ(t.weight[0][0], 0.0f);
  EXPECT_EQ(t.weightSum[0][37], 0.0f);
  // Only the first sample at r = 0 weighs nothing, so no weight sum from
  // one sample on is 0; the offsets stay below 0.6.
  for (int r = 0; r < kZoomJitterSteps; ++r) {
    EXPECT_LT(t.offset[5][r], 0.6f) << r;
    for (int j = 2; j <= 6; ++j)
      EXPECT_GT(t.weightSum[j][r], t.weightSum[j - 1][r]) << r;
    EXPECT_GT(t.weightSum[5][r], 0.0f) << r;
  }
  EXPECT_EQ(ZoomJitter(99), 0.99f);
  EXPECT_EQ(ZoomJitter(0), 0.0f);
}

// ---- Random runs
// ------------------------------------------------------------------

struct Picture {
  int32_t width, height;
  ptrdiff_t stride;
  std::vector<uint8_t> to, from;
};

Picture RandomPicture(std::mt19937& rng, int32_t width, int32_t height,
                      int32_t pad) {
  Picture p{width, height, width + pad, {}, {}};
  const size_t bytes = static_cast<size_t>(p.stride) * static_cast<size_t>(height);
  p.to.resize(bytes);
  p.from.resize(bytes);
  for (uint8_t& b : p.to) b = static_cast<uint8_t>(rng());
  for (uint8_t& b : p.from) b = static_cast<uint8_t>(rng());
  return p;
}

float RandomFraction(std::mt19937& rng) {
  return std::uniform_real_distribution<float>(0.0f, 1.0f)(rng);
}

// Call values as a renderer forms them for some progress h, or extreme ones
// that send samples far outside the picture.
ZoomBlurCall RandomCall(std::mt19937& rng, int32_t width, int32_t height,
                        int32_t samples, int kind) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  ZoomBlurCall call;
  call.width = width;
  call.height = height;
  call.samples = samples;
  const float centre = RandomFraction(rng) * 0.5f + 0.25f;
  call.centreX = static_cast<float>(width) * centre;
  call.blur = RandomFraction(rng) * 0.5f;
  call.mix = RandomFraction(rng);
  switch (kind) {
    case 1:
      call.centreX = static_cast<float>(width) * 40.0f;
      call.blur = 7.5f;
      break;
    case 2:
      call.centreX = -3e9f;
      call.blur = 1e30f;
      break;
    case 3:
      call.centreX = nan;
      call.blur = nan;
      call.mix = nan;
      break;
    case 4:
      call.centreX = inf;
      call.blur = -inf;
      break;
    default: break;
  }
  call.fromShare = 1.0 - static_cast<double>(call.mix);
  return call;
}

std::vector<uint8_t> RandomJitter(std::mt19937& rng, int32_t count) {
  std::vector<uint8_t> jitter(static_cast<size_t>(count));
  for (uint8_t& r : jitter) r = static_cast<uint8_t>(rng() % kZoomJitterSteps);
  return jitter;
}

// A run of pixels of one row: luma (every pixel) or chroma (every second
// pixel, two planes, positions halved).
struct PixelRun {
  bool chroma;
  int32_t y, firstX, step, count;
};

PixelRun RandomRun(std::mt19937& rng, const Picture& p) {
  PixelRun run;
  run.chroma = rng() % 2 == 0;
  run.y = static_cast<int32_t>(rng() % static_cast<uint32_t>(p.height));
  run.step = run.chroma ? 2 : 1;
  run.firstX = static_cast<int32_t>(rng() % static_cast<uint32_t>(p.width));
  const int32_t room = (p.width - 1 - run.firstX) / run.step + 1;
  run.count = 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(room));
  return run;
}

// The picture's planes for a run: chroma reads half-size planes, here the
// first rows of the same buffers (their columns and rows halved).
ZoomPlanes PlanesOf(const Picture& p, const PixelRun& run, uint8_t* out0,
                    uint8_t* out1) {
  ZoomPlanes planes;
  planes.count = run.chroma ? 2 : 1;
  planes.to[0] = p.to.data();
  planes.from[0] = p.from.data();
  planes.to[1] = p.from.data();  // the second plane: the two swapped
  planes.from[1] = p.to.data();
  planes.out[0] = out0;
  planes.out[1] = out1;
  planes.stride = p.stride;
  planes.shift = run.chroma ? 1 : 0;
  return planes;
}

std::vector<uint8_t> DrawBytes(const ZoomBlurCall& call, const Picture& p,
                               const PixelRun& run,
                               const std::vector<uint8_t>& jitter) {
  std::vector<uint8_t> out(2 * static_cast<size_t>(run.count), 0xEE);
  const ZoomPlanes planes = PlanesOf(p, run, out.data(), out.data() + run.count);
  ZoomBlurPlanarRun(call, planes, run.y, run.firstX, run.step, run.count,
                    jitter.data());
  return out;
}

std::vector<uint8_t> DrawFaded(const ZoomBlurCall& call, const Picture& p,
                               const PixelRun& run,
                               const std::vector<uint8_t>& jitter) {
  // Faded planes of the picture's own width, from the same bytes.
  const int32_t shift = run.chroma ? 1 : 0;
  const int32_t width = ((p.width - 1) >> shift) + 1;
  const int32_t rows = ((p.height - 1) >> shift) + 1;
  // Chroma: the second plane (the two swapped) interleaved with the first.
  std::vector<float> faded(static_cast<size_t>(width) * static_cast<size_t>(rows) *
                           (run.chroma ? 2 : 1));
  if (run.chroma) {
    ZoomFadePlanePair(call, p.to.data(), p.from.data(), p.from.data(), p.to.data(),
                      p.stride, width, rows, faded.data());
  } else {
    ZoomFadePlane(call, p.to.data(), p.from.data(), p.stride, width, rows,
                  faded.data());
  }
  std::vector<uint8_t> out(2 * static_cast<size_t>(run.count), 0xEE);
  ZoomFadedPlanes planes;
  planes.count = run.chroma ? 2 : 1;
  planes.faded = faded.data();
  planes.out[0] = out.data();
  planes.out[1] = out.data() + run.count;
  planes.width = width;
  planes.shift = shift;
  ZoomBlurFadedRun(call, planes, run.y, run.firstX, run.step, run.count,
                   jitter.data());
  return out;
}

std::vector<uint8_t> DrawPacked(const ZoomBlurCall& call, const Picture& p,
                                const PixelRun& run,
                                const std::vector<uint8_t>& jitter) {
  // The picture's bytes as packed pixels: a quarter of the width.
  std::vector<uint8_t> out(4 * static_cast<size_t>(run.count), 0xEE);
  ZoomBlurPackedRun(call, p.to.data(), p.from.data(), static_cast<size_t>(p.stride),
                    run.y, run.firstX, run.count, jitter.data(), out.data());
  return out;
}

TEST(ZoomBlurLevels, EveryLevelDrawsThePlainBytes) {
  std::mt19937 rng(20261223);
  for (int k = 0; k < 400; ++k) {
    const int32_t width = 1 + static_cast<int32_t>(rng() % 90);
    const int32_t height = 1 + static_cast<int32_t>(rng() % 40);
    const Picture bytes =
        RandomPicture(rng, width, height, static_cast<int32_t>(rng() % 5));
    // Packed pixels over a picture four times as wide, rows of 4 x width.
    const Picture pixels = RandomPicture(rng, 4 * width, height, 0);
    const int32_t samples = rng() % 2 == 0 ? 5 : 6;
    const int kind = k % 5;
    ZoomBlurCall call = RandomCall(rng, width, height, samples, kind);
    // Calls whose samples all stay inside: half of them drawn without the
    // clamps, as the renderer draws them.
    EXPECT_EQ(ZoomSamplesInside(call), kind == 0) << k;
    if (k % 2 == 0) call.inside = ZoomSamplesInside(call);
    const PixelRun run = RandomRun(rng, bytes);
    PixelRun packedRun = run;
    packedRun.step = 1;
    packedRun.count =
        1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(width - run.firstX));
    const std::vector<uint8_t> jitter =
        RandomJitter(rng, std::max(run.count, packedRun.count));

    std::vector<uint8_t> plainBytes, plainPacked;
    {
      const ScopedSimdLevel plain(SimdLevel::kPlain);
      plainBytes = DrawBytes(call, bytes, run, jitter);
      plainPacked = DrawPacked(call, pixels, packedRun, jitter);
    }
    for (SimdLevel level : AvailableSimdLevels()) {
      const ScopedSimdLevel at(level);
      SCOPED_TRACE(::testing::Message()
                   << SimdLevelName(level) << " case " << k << " kind " << kind
                   << " " << width << "x" << height);
      EXPECT_EQ(DrawBytes(call, bytes, run, jitter), plainBytes);
      EXPECT_EQ(DrawFaded(call, bytes, run, jitter), plainBytes);
      EXPECT_EQ(DrawPacked(call, pixels, packedRun, jitter), plainPacked);
    }
  }
}

// Every sample position of every pixel of the picture, truncated without
// the clamps, lands inside it.
bool EverySampleInside(const ZoomBlurCall& call) {
  const ZoomJitterTable& table = ZoomJitterValues();
  for (int32_t y = 0; y < call.height; ++y) {
    for (int32_t x = 0; x < call.width; ++x) {
      const float dx = call.centreX - static_cast<float>(x);
      const float dy = static_cast<float>(static_cast<double>(call.height) * 0.5 -
                                          static_cast<double>(y));
      for (int32_t r = 0; r < kZoomJitterSteps; ++r) {
        for (int32_t j = 0; j < call.samples; ++j) {
          const float o = table.offset[j][r];
          const double tx =
              static_cast<double>(o * dx * call.blur + static_cast<float>(x));
          const double ty =
              static_cast<double>(o * dy * call.blur + static_cast<float>(y));
          if (!(tx == tx && ty == ty)) return false;  // NaN
          const double col = std::trunc(tx), row = std::trunc(ty);
          if (col < 0 || col > call.width - 1 || row < 0 || row > call.height - 1)
            return false;
        }
      }
    }
  }
  return true;
}

// The bounds test answers exactly what testing every sample answers, for
// blur centres inside, near and beyond the picture's edges.
TEST(ZoomSamplesInside, AgreesWithEverySample) {
  std::mt19937 rng(20270105);
  int inside = 0, outside = 0;
  for (int k = 0; k < 600; ++k) {
    ZoomBlurCall call;
    call.width = 1 + static_cast<int32_t>(rng() % 40);
    call.height = 1 + static_cast<int32_t>(rng() % 30);
    call.samples = rng() % 2 == 0 ? 5 : 6;
    call.centreX = static_cast<float>(call.width) *
                   std::uniform_real_distribution<float>(-0.6f, 1.6f)(rng);
    call.blur =
        std::uniform_real_distribution<float>(0.0f, k % 3 == 0 ? 4.0f : 0.6f)(rng);
    if (k % 7 == 0) call.blur = -call.blur;
    const bool every = EverySampleInside(call);
    EXPECT_EQ(ZoomSamplesInside(call), every)
        << k << ": " << call.width << "x" << call.height << " centre "
        << call.centreX << " blur " << call.blur;
    (every ? inside : outside) += 1;
  }
  // Both answers come up often.
  EXPECT_GT(inside, 100);
  EXPECT_GT(outside, 100);
}

TEST(ZoomSamplesInside, RendererValuesOverTheTransition) {
  for (float h : {0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f}) {
    for (const auto& size :
         {std::pair<int32_t, int32_t>{1920, 1080}, {1, 1}, {3, 2}, {720, 576}}) {
      ZoomBlurCall call;
      call.width = size.first;
      call.height = size.second;
      call.samples = 6;
      call.centreX = static_cast<float>(call.width) * (h * 0.5f + 0.25f);
      call.blur = static_cast<float>(
          0.0 -
          (std::cos(static_cast<double>(h) * 3.141592653589793 * 2.0) - 1.0) * 0.25);
      EXPECT_TRUE(ZoomSamplesInside(call)) << h << " " << size.first;
    }
  }
  ZoomBlurCall call;
  call.width = 100;
  call.height = 60;
  call.samples = 6;
  call.blur = 0.5f;
  call.centreX = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(ZoomSamplesInside(call));
  call.centreX = 50;
  call.blur = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(ZoomSamplesInside(call));
  call.width = (1 << 24) + 1;  // beyond exact floats: never claimed
  call.blur = 0;
  EXPECT_FALSE(ZoomSamplesInside(call));
}

// Runs on several rows, with row steps, jitter and output strides, draw
// what one run per row draws at the plain level.
TEST(ZoomBlurFadedRuns, EveryRowAsItsOwnRunAtEveryLevel) {
  std::mt19937 rng(20270106);
  for (int k = 0; k < 300; ++k) {
    const int32_t width = 1 + static_cast<int32_t>(rng() % 70);
    const int32_t height = 1 + static_cast<int32_t>(rng() % 40);
    const Picture p =
        RandomPicture(rng, width, height, static_cast<int32_t>(rng() % 4));
    const bool chroma = rng() % 2 == 0;
    ZoomBlurCall call = RandomCall(rng, width, height, rng() % 2 == 0 ? 5 : 6,
                                   k % 4 == 0 ? static_cast<int>(1 + rng() % 4) : 0);
    call.inside = ZoomSamplesInside(call);
    const int32_t shift = chroma ? 1 : 0;
    const int32_t fadedWidth = ((width - 1) >> shift) + 1;
    const int32_t fadedRows = ((height - 1) >> shift) + 1;
    std::vector<float> faded(static_cast<size_t>(fadedWidth) * fadedRows *
                             (chroma ? 2 : 1));
    if (chroma) {
      ZoomFadePlanePair(call, p.to.data(), p.from.data(), p.from.data(), p.to.data(),
                        p.stride, fadedWidth, fadedRows, faded.data());
    } else {
      ZoomFadePlane(call, p.to.data(), p.from.data(), p.stride, fadedWidth,
                    fadedRows, faded.data());
    }
    ZoomFadedPlanes planes;
    planes.count = chroma ? 2 : 1;
    planes.faded = faded.data();
    planes.width = fadedWidth;
    planes.shift = shift;
    ZoomRuns runs;
    runs.rowStep = 1 + static_cast<int32_t>(rng() % 2);
    runs.firstY = static_cast<int32_t>(rng() % static_cast<uint32_t>(height));
    runs.rows = 1 + static_cast<int32_t>(
                        rng() % static_cast<uint32_t>(
                                    (height - 1 - runs.firstY) / runs.rowStep + 1));
    runs.step = 1 + static_cast<int32_t>(rng() % 2);
    runs.firstX = static_cast<int32_t>(rng() % static_cast<uint32_t>(width));
    runs.count = 1 + static_cast<int32_t>(
                         rng() % static_cast<uint32_t>(
                                     (width - 1 - runs.firstX) / runs.step + 1));
    runs.jitterStride = runs.count + static_cast<int32_t>(rng() % 5);
    runs.outStride = runs.count + static_cast<int32_t>(rng() % 5);
    const std::vector<uint8_t> jitter =
        RandomJitter(rng, runs.rows * static_cast<int32_t>(runs.jitterStride));
    runs.jitter = jitter.data();
    const size_t outBytes =
        static_cast<size_t>(runs.rows) * static_cast<size_t>(runs.outStride);
    std::vector<uint8_t> want(2 * outBytes, 0xEE);
    {
      const ScopedSimdLevel plain(SimdLevel::kPlain);
      for (int32_t i = 0; i < runs.rows; ++i) {
        ZoomFadedPlanes row = planes;
        row.out[0] = want.data() + i * runs.outStride;
        row.out[1] = want.data() + outBytes + i * runs.outStride;
        ZoomBlurFadedRun(call, row, runs.firstY + i * runs.rowStep, runs.firstX,
                         runs.step, runs.count,
                         jitter.data() + i * runs.jitterStride);
      }
    }
    for (SimdLevel level : AvailableSimdLevels()) {
      const ScopedSimdLevel at(level);
      std::vector<uint8_t> got(2 * outBytes, 0xEE);
      runs.out[0] = got.data();
      runs.out[1] = got.data() + outBytes;
      ZoomBlurFadedRuns(call, planes, runs);
      EXPECT_EQ(got, want) << SimdLevelName(level) << " case " << k;
    }
  }
}

// Samples far outside the picture are held at its edges: a blur that
// reaches 40 widths to the right reads the last column.
TEST(ZoomBlurLevels, FarCentreReadsTheEdge) {
  Picture p{16, 1, 16, std::vector<uint8_t>(16, 0), std::vector<uint8_t>(16, 0)};
  p.to[15] = 200;
  p.from[15] = 200;
  ZoomBlurCall call;
  call.width = 16;
  call.height = 1;
  call.samples = 6;
  call.centreX = 1e9f;
  call.blur = 0.5f;
  call.mix = 0.5f;
  call.fromShare = 0.5;
  const std::vector<uint8_t> jitter(16, 50);
  for (SimdLevel level : AvailableSimdLevels()) {
    const ScopedSimdLevel at(level);
    const std::vector<uint8_t> out =
        DrawBytes(call, p, PixelRun{false, 0, 0, 1, 16}, jitter);
    // Sample 0 (offset 0.05) already lands beyond the edge for every pixel
    // but the last; all six then read column 15, and 200 comes back.
    for (int x = 0; x < 16; ++x)
      EXPECT_EQ(out[x], 200) << SimdLevelName(level) << " " << x;
  }
}

TEST(ZoomFadePlane, EveryPairAtEveryLevel) {
  std::vector<uint8_t> to(65536 + 7), from(65536 + 7);
  for (int i = 0; i < 65536; ++i) {
    to[i] = static_cast<uint8_t>(i & 255);
    from[i] = static_cast<uint8_t>(i >> 8);
  }
  for (float mix : {0.0f, 0.001953125f, 0.5f, 0.87500006f, 1.0f}) {
    ZoomBlurCall call;
    call.mix = mix;
    call.fromShare = 1.0 - static_cast<double>(mix);
    for (SimdLevel level : AvailableSimdLevels()) {
      const ScopedSimdLevel at(level);
      // Rows of 257 samples, so every level also draws a remainder.
      std::vector<float> faded(65536);
      ZoomFadePlane(call, to.data(), from.data(), 257, 257, 255, faded.data());
      int differ = 0;
      for (int i = 0; i < 257 * 255; ++i) {
        differ += faded[i] != ZoomCrossFade(call, to[i], from[i]);
      }
      EXPECT_EQ(differ, 0) << SimdLevelName(level) << " mix " << mix;
    }
  }
}

TEST(ZoomFadePlane, PairsInterleavedAtEveryLevel) {
  std::vector<uint8_t> to(65536 + 7), from(65536 + 7);
  for (int i = 0; i < 65536; ++i) {
    to[i] = static_cast<uint8_t>(i & 255);
    from[i] = static_cast<uint8_t>(i >> 8);
  }
  for (float mix : {0.0f, 0.001953125f, 0.5f, 0.87500006f, 1.0f}) {
    ZoomBlurCall call;
    call.mix = mix;
    call.fromShare = 1.0 - static_cast<double>(mix);
    for (SimdLevel level : AvailableSimdLevels()) {
      const ScopedSimdLevel at(level);
      // Rows of 131 samples of a plane and of its bytes swapped, so that
      // every level also draws a remainder.
      std::vector<float> faded(2 * 131 * 255 + 1, -1.0f);
      ZoomFadePlanePair(call, to.data(), from.data(), from.data(), to.data(), 257,
                        131, 255, faded.data());
      int differ = 0;
      for (int y = 0; y < 255; ++y) {
        for (int x = 0; x < 131; ++x) {
          const int i = y * 257 + x;
          const int at = 2 * (y * 131 + x);
          differ += faded[at] != ZoomCrossFade(call, to[i], from[i]);
          differ += faded[at + 1] != ZoomCrossFade(call, from[i], to[i]);
        }
      }
      EXPECT_EQ(differ, 0) << SimdLevelName(level) << " mix " << mix;
      EXPECT_EQ(faded.back(), -1.0f);  // nothing written past the rows
    }
  }
}

TEST(ZoomFadePlane, KnownFades) {
  ZoomBlurCall call;
  const struct {
    float mix;
    uint8_t to, from;
    float fade;
  } cases[] = {{0.0f, 9, 200, 200.0f},
               {1.0f, 9, 200, 9.0f},
               {0.5f, 100, 200, 150.0f},
               {0.5f, 255, 0, 127.5f},
               {0.001953125f, 255, 0, 0.498046875f}};
  for (const auto& c : cases) {
    call.mix = c.mix;
    call.fromShare = 1.0 - static_cast<double>(c.mix);
    EXPECT_EQ(ZoomCrossFade(call, c.to, c.from), c.fade) << c.mix;
  }
}

}  // namespace
}  // namespace erasefx
