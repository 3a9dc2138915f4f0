#include "frame/parallel.h"

namespace erasefx {

cv::Mat MakePackedView(int32_t rows, int32_t cols, const uint8_t* bits) {
  // The header never writes through "from" and "to"; the library's type
  // simply has no read-only variant.
  return cv::Mat(rows, cols, CV_8UC4, const_cast<uint8_t*>(bits));
}

PackedViews::PackedViews(const PackedImages& images)
    : from(MakePackedView(images.height, images.width, images.from)),
      to(MakePackedView(images.height, images.width, images.to)),
      out(MakePackedView(images.height, images.width, images.out)) {}

bool RunPixelLoop(const cv::ParallelLoopBody& body, int32_t pixelCount) {
  try {
    cv::parallel_for_(cv::Range(0, pixelCount), body, -1);
    return true;
  } catch (...) {
    // A renderer has no error channel: nothing may leave it.
    return false;
  }
}

}  // namespace erasefx
