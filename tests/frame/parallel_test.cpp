// The parallel-loop support: matrix views over host memory, the loop over
// pixel indices, and the switch to the caller's thread at the threshold.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "frame/parallel.h"
#include "tests/support/guarded_buffer.h"

namespace erasefx {
namespace {

using testing::GuardedBuffer;

TEST(PackedView, WrapsHostMemoryWithoutCopying) {
  GuardedBuffer bits(5 * 3 * 4);
  const cv::Mat view = MakePackedView(3, 5, bits.data());
  EXPECT_EQ(view.rows, 3);
  EXPECT_EQ(view.cols, 5);
  EXPECT_EQ(view.type(), CV_8UC4);
  EXPECT_EQ(view.step[0], 20u);  // the packed row size, 4 x width
  EXPECT_TRUE(view.isContinuous());
  EXPECT_EQ(view.data, bits.data());
  EXPECT_EQ(view.ptr(2), bits.data() + 40);  // matrix row r is memory row r
  EXPECT_EQ(ViewPixel(view, 4, 1), bits.data() + 20 + 16);
  EXPECT_EQ(view.u, nullptr);  // owns nothing
}

TEST(PackedView, AllThreeTakeTheOutputsSize) {
  GuardedBuffer out(4 * 2 * 4), from(4 * 2 * 4), to(4 * 2 * 4);
  PackedImages images;
  images.width = 4;
  images.height = 2;
  images.rowSize = 16;
  images.out = out.data();
  images.from = from.data();
  images.to = to.data();
  const PackedViews views(images);
  for (const cv::Mat* view : {&views.from, &views.to, &views.out}) {
    EXPECT_EQ(view->rows, 2);
    EXPECT_EQ(view->cols, 4);
    EXPECT_EQ(view->step[0], 16u);
  }
  EXPECT_EQ(views.from.data, from.data());
  EXPECT_EQ(views.to.data, to.data());
  EXPECT_EQ(views.out.data, out.data());
}

// Counts how often each index is handled; each index owns its counter.
class CountingBody : public cv::ParallelLoopBody {
 public:
  explicit CountingBody(std::vector<int>* counts) : counts_(counts) {}
  void operator()(const cv::Range& range) const override {
    for (int i = range.start; i < range.end; ++i) ++(*counts_)[i];
  }

 private:
  std::vector<int>* counts_;
};

TEST(PixelLoop, HandlesEveryIndexOnce) {
  for (int pixels : {1, 2, 1001, 10001, 1920 * 1080}) {
    std::vector<int> counts(pixels, 0);
    EXPECT_TRUE(RunPixelLoop(CountingBody(&counts), pixels));
    EXPECT_EQ(std::count(counts.begin(), counts.end(), 1), pixels) << pixels;
  }
}

TEST(PixelLoop, EmptyRangeRunsNothing) {
  std::vector<int> counts;
  EXPECT_TRUE(RunPixelLoop(CountingBody(&counts), 0));
}

class ThrowingBody : public cv::ParallelLoopBody {
 public:
  explicit ThrowingBody(bool libraryError) : libraryError_(libraryError) {}
  void operator()(const cv::Range&) const override {
    if (libraryError_) CV_Error(cv::Error::StsInternal, "stop");
    throw std::runtime_error("stop");
  }

 private:
  bool libraryError_;
};

TEST(PixelLoop, ErrorsDoNotLeaveTheLoop) {
  for (bool libraryError : {true, false}) {
    bool finished = true;
    EXPECT_NO_THROW(finished = RunPixelLoop(ThrowingBody(libraryError), 50000));
    EXPECT_FALSE(finished);
  }
}

}  // namespace
}  // namespace erasefx
