// Every renderer run from many threads at once, each thread on its own output
// frames, must draw exactly what the same calls draw alone. A thread's
// pseudo-random sequence starts afresh with the thread, so a fresh thread
// making the same calls alone is the reference even for Wind and CrossZoom,
// whose pictures spread over worker threads still take the calling thread's
// draws in pixel order.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>

#include "tests/support/frames.h"
#include "tests/support/plugin.h"

namespace erasefx::testing {
namespace {

constexpr int kThreads = 8;
constexpr double kPositions[] = {0.0, 0.2, 0.45, 0.5, 0.8, 1.0};

struct Geometry {
  int32_t width, height;
};

// Planar: an odd size with padding. Packed: one size below every parallel
// threshold and one above all of them.
constexpr Geometry kPlanarGeometry{67, 41};
constexpr Geometry kPackedGeometries[] = {{30, 30}, {130, 90}};

using Pictures = std::vector<std::vector<uint8_t>>;

Pictures RunPlanarSequence(YuvRenderFn render, const PlanarBuffer& from,
                           const PlanarBuffer& to) {
  Pictures pictures;
  PlanarBuffer out(from.width(), from.height(), from.frame()->strideY,
                   from.frame()->strideU);
  for (double position : kPositions) {
    const TransParams params = MakeParams(position, 1.0);
    render(out.frame(), from.frame(), to.frame(), &params);
    EXPECT_TRUE(out.GuardsIntact());
    pictures.push_back(out.UsedSamples());
  }
  return pictures;
}

Pictures RunPackedSequence(RgbRenderFn render, Geometry geometry,
                           const PackedBuffer& from, const PackedBuffer& to) {
  Pictures pictures;
  PackedBuffer out(geometry.width, geometry.height);
  for (double position : kPositions) {
    const TransParams params = MakeParams(position, 1.0);
    render(out.handle(), from.handle(), to.handle(), &params);
    EXPECT_TRUE(out.GuardsIntact());
    pictures.push_back(out.Bytes());
  }
  return pictures;
}

// Runs `sequence` on a fresh thread alone, then on kThreads fresh threads
// released together, and returns the lone result and every thread's result.
template <typename Sequence>
std::pair<Pictures, std::vector<Pictures>> AloneAndTogether(Sequence sequence) {
  Pictures alone;
  std::thread([&] { alone = sequence(); }).join();
  std::vector<Pictures> together(kThreads);
  std::atomic<int> waiting{kThreads};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
      together[static_cast<size_t>(t)] = sequence();
    });
  }
  for (std::thread& thread : threads) thread.join();
  return {alone, together};
}

class EveryRenderer : public ::testing::TestWithParam<int32_t> {};

TEST_P(EveryRenderer, PlanarCallsOnManyThreadsMatchTheCallsAlone) {
  const YuvRenderFn render = PlanarRenderer(GetParam());
  if (render == nullptr) GTEST_SKIP() << "no planar renderer";
  for (const Geometry geometry : {kPlanarGeometry}) {
    SCOPED_TRACE(::testing::Message() << geometry.width << "x" << geometry.height);
    const int32_t strideY = geometry.width + 13,
                  strideU = (geometry.width + 1) / 2 + 7;
    PlanarBuffer from(geometry.width, geometry.height, strideY, strideU);
    PlanarBuffer to(geometry.width, geometry.height, strideY, strideU);
    from.FillPattern(11);
    to.FillPattern(12);
    const std::vector<uint8_t> fromBefore = from.AllBytes(),
                               toBefore = to.AllBytes();
    auto [alone, together] =
        AloneAndTogether([&] { return RunPlanarSequence(render, from, to); });
    for (int t = 0; t < kThreads; ++t)
      EXPECT_EQ(together[static_cast<size_t>(t)], alone) << "thread " << t;
    EXPECT_EQ(from.AllBytes(), fromBefore);
    EXPECT_EQ(to.AllBytes(), toBefore);
  }
}

TEST_P(EveryRenderer, PackedCallsOnManyThreadsMatchTheCallsAlone) {
  const RgbRenderFn render = PackedRenderer(GetParam());
  if (render == nullptr) GTEST_SKIP() << "no packed renderer";
  for (const Geometry geometry : kPackedGeometries) {
    SCOPED_TRACE(::testing::Message() << geometry.width << "x" << geometry.height);
    PackedBuffer from(geometry.width, geometry.height);
    PackedBuffer to(geometry.width, geometry.height);
    from.FillPattern(13);
    to.FillPattern(14);
    const std::vector<uint8_t> fromBefore = from.Bytes(), toBefore = to.Bytes();
    auto [alone, together] = AloneAndTogether(
        [&] { return RunPackedSequence(render, geometry, from, to); });
    for (int t = 0; t < kThreads; ++t)
      EXPECT_EQ(together[static_cast<size_t>(t)], alone) << "thread " << t;
    EXPECT_EQ(from.Bytes(), fromBefore);
    EXPECT_EQ(to.Bytes(), toBefore);
  }
}

// CrossZoom's planar renderer spreads the bands of a picture above 65536
// pixels over the workers, which share its scratch and its output: they
// race on nothing and draw the one-worker picture.
TEST(CrossZoomPlanar, BandsOnTheWorkersDrawTheOneWorkerPicture) {
  const YuvRenderFn render = PlanarRenderer(kCrossZoom);
  PlanarBuffer from(301, 233, 314, 158), to(301, 233, 314, 158);
  from.FillPattern(15);
  to.FillPattern(16);
  const int workers = cv::getNumThreads();
  auto draw = [&](int count) {
    cv::setNumThreads(count);
    PlanarBuffer out(301, 233, 314, 158);
    const TransParams params = MakeParams(0.5, 1.0);
    std::thread([&] {
      render(out.frame(), from.frame(), to.frame(), &params);
    }).join();
    EXPECT_TRUE(out.GuardsIntact());
    return out.AllBytes();
  };
  const std::vector<uint8_t> alone = draw(1);
  EXPECT_EQ(draw(4), alone);
  cv::setNumThreads(workers);
}

INSTANTIATE_TEST_SUITE_P(Table, EveryRenderer, ::testing::Range(0, kTransitionCount),
                         RecordTestName);

}  // namespace
}  // namespace erasefx::testing
