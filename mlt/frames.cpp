#include "mlt/frames.h"

#include <memory>

#include <opencv2/core.hpp>

#include "hosting/drawing.h"
#include "tarn_image.h"

namespace erasefx::mlt {
namespace {

using hosting::RenderFormat;

// The planar record of a yuv420p image as MLT's producers and colour
// converters lay it out: the Y plane, then the U and V planes of
// width / 2 x height / 2 bytes, with no gaps (the sizes are even). (MLT
// 7.12's mlt_image_format_planes places the V plane elsewhere, at
// width / 2 + height / 2 bytes after U; the images it is handed are not laid
// out that way, so it is not used here.)
YuvFrame Planes(const uint8_t* image, int width, int height) {
  auto* y = const_cast<uint8_t*>(image);
  const size_t lumaBytes = size_t(width) * size_t(height);
  YuvFrame record{};
  record.planeY = y;
  record.planeU = y + lumaBytes;
  record.planeV = record.planeU + lumaBytes / 4;
  record.width = width;
  record.height = height;
  record.strideY = width;
  record.strideU = width / 2;
  record.strideV = width / 2;
  return record;
}

TransParams Timing(double position) {
  TransParams params{};
  params.duration = 1.0;
  params.position = position;
  return params;
}

struct ImageDeleter {
  void operator()(TarnImage* image) const { ImageFree(image); }
};
using Image = std::unique_ptr<TarnImage, ImageDeleter>;

Image Wrap(cv::Mat& pixels) {
  return Image(ImageWrap(pixels.cols, pixels.rows, pixels.data, 0));
}

}  // namespace

void DrawPlanar(const hosting::Transition& transition, const uint8_t* from,
                const uint8_t* to, uint8_t* out, int width, int height,
                double position) {
  const YuvFrame fromPlanes = Planes(from, width, height);
  const YuvFrame toPlanes = Planes(to, width, height);
  YuvFrame outPlanes = Planes(out, width, height);
  const TransParams params = Timing(position);
  hosting::DrawByRule(
      hosting::ReproducibleDrawing(transition, RenderFormat::kPlanar),
      [&] { transition.planar(&outPlanes, &fromPlanes, &toPlanes, &params); });
}

void DrawPacked(const hosting::Transition& transition, const uint8_t* from,
                const uint8_t* to, uint8_t* out, int width, int height,
                double position) {
  const auto view = [&](const uint8_t* pixels) {
    return cv::Mat(height, width, CV_8UC4, const_cast<uint8_t*>(pixels));
  };
  cv::Mat fromPixels = view(from), toPixels = view(to), outPixels = view(out);
  const bool flip = !hosting::PackedRowOrderFree(transition);
  cv::Mat drawn = outPixels;
  if (flip) {
    cv::Mat flippedFrom, flippedTo;
    cv::flip(fromPixels, flippedFrom, 0);
    cv::flip(toPixels, flippedTo, 0);
    fromPixels = flippedFrom;
    toPixels = flippedTo;
    drawn = cv::Mat(height, width, CV_8UC4);
  }
  const TransParams params = Timing(position);
  {
    Image fromImage = Wrap(fromPixels), toImage = Wrap(toPixels),
          outImage = Wrap(drawn);
    hosting::DrawByRule(
        hosting::ReproducibleDrawing(transition, RenderFormat::kPacked), [&] {
          transition.packed(outImage.get(), fromImage.get(), toImage.get(), &params);
        });
  }
  if (flip) cv::flip(drawn, outPixels, 0);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = outPixels.ptr<uint8_t>(y);
    for (int x = 0; x < width; ++x) row[4 * x + 3] = 255;
  }
}

}  // namespace erasefx::mlt
