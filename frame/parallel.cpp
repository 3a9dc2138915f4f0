#include "frame/parallel.h"

namespace erasefx {

PackedView MakePackedView(int32_t rows, int32_t cols, const uint8_t* bits) {
  // The header never writes through "from" and "to"; the library's type
  // simply has no read-only variant.
#if defined(ERASEFX_SERIAL_LOOPS)
  return PackedView(rows, cols, const_cast<uint8_t*>(bits));
#else
  return cv::Mat(rows, cols, CV_8UC4, const_cast<uint8_t*>(bits));
#endif
}

PackedViews::PackedViews(const PackedImages& images)
    : from(MakePackedView(images.height, images.width, images.from)),
      to(MakePackedView(images.height, images.width, images.to)),
      out(MakePackedView(images.height, images.width, images.out)) {}

bool RunPixelLoop(const LoopBody& body, int32_t pixelCount) {
#if defined(ERASEFX_SERIAL_LOOPS)
  // One worker, the calling thread, over the whole range.
  body(PixelRange(0, pixelCount));
  return true;
#else
  try {
    cv::parallel_for_(cv::Range(0, pixelCount), body, -1);
    return true;
  } catch (...) {
    // A renderer has no error channel: nothing may leave it.
    return false;
  }
#endif
}

bool RunPieceLoop(const LoopBody& body, int32_t count) {
#if defined(ERASEFX_SERIAL_LOOPS)
  body(PixelRange(0, count));
  return true;
#else
  try {
    cv::parallel_for_(cv::Range(0, count), body, count);
    return true;
  } catch (...) {
    return false;
  }
#endif
}

}  // namespace erasefx
