// CrossZoom's planar renderer against its plain reference on pictures taller
// than one of its luma bands (the renderer draws bands apart, on several
// workers for a large picture, and reuses the luma plane's faded samples
// for the chroma planes): every byte, at every SIMD level and with one and
// several workers, at heights that end a band exactly, one row past one and
// part way into the third, odd widths and padded strides.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>

#include "tests/reference/references.h"
#include "tests/support/frames.h"
#include "tests/support/simd_levels.h"
#include "transitions/cross_zoom.h"

namespace erasefx::testing {
namespace {

// The parallel library's worker count, set while it lives.
class ScopedWorkers {
 public:
  explicit ScopedWorkers(int count) : previous_(cv::getNumThreads()) {
    cv::setNumThreads(count);
  }
  ~ScopedWorkers() { cv::setNumThreads(previous_); }
  ScopedWorkers(const ScopedWorkers&) = delete;
  ScopedWorkers& operator=(const ScopedWorkers&) = delete;

 private:
  int previous_;
};

TEST(CrossZoomBands, EveryBandDrawsTheReferencePicture) {
  const struct {
    int32_t width, height, padY, padU;
    double position;
  } cases[] = {{37, 256, 0, 0, 0.5},  {37, 257, 3, 1, 0.5}, {64, 512, 0, 0, 0.3},
               {5, 601, 2, 5, 0.45},  {33, 513, 0, 0, 0.5}, {1, 700, 0, 0, 0.6},
               {700, 1, 0, 0, 0.5},   {2, 3, 0, 0, 0.5},    {129, 777, 7, 3, 1.9},
               {301, 257, 1, 2, 0.5}, {640, 129, 0, 0, 0.4}};
  for (const auto& c : cases) {
    const int32_t strideY = c.padY ? c.width + c.padY : 0;
    const int32_t strideU = c.padU ? (c.width + 1) / 2 + c.padU : 0;
    PlanarBuffer from(c.width, c.height, strideY, strideU);
    PlanarBuffer to(c.width, c.height, strideY, strideU);
    from.FillPattern(31);
    to.FillPattern(32);
    const TransParams params = MakeParams(c.position, 1.0);
    PlanarBuffer expected(c.width, c.height, strideY, strideU);
    reference::RuntimeGenerator generator;
    reference::ReferenceCrossZoomPlanar(expected.frame(), from.frame(), to.frame(),
                                        &params, &generator);
    for (SimdLevel level : AvailableSimdLevels()) {
      const ScopedSimdLevel at(level);
      for (int workers : {1, 4}) {
        const ScopedWorkers withWorkers(workers);
        PlanarBuffer out(c.width, c.height, strideY, strideU);
        // A fresh thread's generator starts where the reference's does.
        std::thread([&] {
          TrCrossZoomYUV(out.frame(), from.frame(), to.frame(), &params);
        }).join();
        EXPECT_TRUE(out.GuardsIntact());
        EXPECT_EQ(out.AllBytes(), expected.AllBytes())
            << SimdLevelName(level) << " " << c.width << "x" << c.height << " at "
            << c.position << " on " << workers << " workers";
      }
    }
  }
}

}  // namespace
}  // namespace erasefx::testing
