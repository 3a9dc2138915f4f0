// The types of the parallel-loop facility as the packed renderers see them:
// a matrix view over an image's pixels, the index range a body is run over
// and the base class of a loop body. Natively they are the facility's own.
// A build without the facility (ERASEFX_SERIAL_LOOPS, the WebAssembly
// module) gets minimal types of the same shape here, and its loop runs the
// body once over the whole range on the calling thread: the same pixels as a
// facility with a single worker.
#pragma once

#if defined(ERASEFX_SERIAL_LOOPS)

#include <cstddef>
#include <cstdint>

namespace erasefx {

// The pixel indices [start, end).
struct PixelRange {
  int start = 0;
  int end = 0;

  PixelRange() = default;
  PixelRange(int first, int last) : start(first), end(last) {}
};

// rows x cols 4-byte pixels at data, 4 x cols bytes per row (step[0]).
struct PackedView {
  int rows = 0;
  int cols = 0;
  uint8_t* data = nullptr;
  size_t step[1] = {0};

  PackedView(int rowCount, int colCount, uint8_t* bits)
      : rows(rowCount),
        cols(colCount),
        data(bits),
        step{static_cast<size_t>(colCount) * 4} {}
};

class LoopBody {
 public:
  virtual ~LoopBody() = default;
  virtual void operator()(const PixelRange& range) const = 0;
};

struct PointF {
  float x = 0;
  float y = 0;
};

}  // namespace erasefx

#else

#include <opencv2/core.hpp>

namespace erasefx {

using PixelRange = cv::Range;
using PackedView = cv::Mat;
using LoopBody = cv::ParallelLoopBody;
using PointF = cv::Point2f;

}  // namespace erasefx

#endif
