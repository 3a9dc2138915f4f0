// The zoom-blur kernels: the jitter table's known values, the faded planes,
// and every SIMD level held to the plain code's bytes on random runs,
// including calls whose positions are NaN, infinite or far outside the
// picture.
#include "frame/zoom_blur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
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
  std::vector<float> first(static_cast<size_t>(width) * static_cast<size_t>(rows));
  std::vector<float> second(first.size());
  ZoomFadePlane(call, p.to.data(), p.from.data(), p.stride, width, rows,
                first.data());
  ZoomFadePlane(call, p.from.data(), p.to.data(), p.stride, width, rows,
                second.data());
  std::vector<uint8_t> out(2 * static_cast<size_t>(run.count), 0xEE);
  ZoomFadedPlanes planes;
  planes.count = run.chroma ? 2 : 1;
  planes.faded[0] = first.data();
  planes.faded[1] = second.data();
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
    const ZoomBlurCall call = RandomCall(rng, width, height, samples, kind);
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
