#include "mlt/frames.h"

#include <memory>
#include <vector>

#include "host_layer/colour.h"
#include "host_layer/drawing.h"
#include "host_layer/opencv_workers.h"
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
  uint8_t* u = y + size_t(width) * size_t(height);
  uint8_t* v = u + size_t(width / 2) * size_t(height / 2);
  return hosting::PlanarRecord(y, u, v, width, height, width, width / 2, width / 2);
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

Image Wrap(std::vector<uint8_t>& pixels, int width, int height) {
  return Image(ImageWrap(width, height, pixels.data(), 0));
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
      [&] { transition.planar(&outPlanes, &fromPlanes, &toPlanes, &params); },
      hosting::OpenCvDrawing());
}

// MLT's rgba pictures (top row first) become the host layer's packed
// pictures (bottom row first, B, G, R, 255) and the drawn one comes back the
// same way, opaque: every door hands the packed renderers one layout.
void DrawPacked(const hosting::Transition& transition, const uint8_t* from,
                const uint8_t* to, uint8_t* out, int width, int height,
                double position) {
  const size_t step = hosting::PackedRowBytes(width);
  const auto packed = [&](const uint8_t* picture) {
    std::vector<uint8_t> pixels(step * size_t(height));
    hosting::ToPacked(hosting::PixelRows{picture, step, width, height,
                                         hosting::kRgba},
                      pixels.data(), step);
    return pixels;
  };
  std::vector<uint8_t> fromPixels = packed(from), toPixels = packed(to);
  std::vector<uint8_t> drawn(step * size_t(height));
  const TransParams params = Timing(position);
  {
    Image fromImage = Wrap(fromPixels, width, height),
          toImage = Wrap(toPixels, width, height),
          outImage = Wrap(drawn, width, height);
    hosting::DrawByRule(
        hosting::ReproducibleDrawing(transition, RenderFormat::kPacked),
        [&] {
          transition.packed(outImage.get(), fromImage.get(), toImage.get(), &params);
        },
        hosting::OpenCvDrawing());
  }
  hosting::FromPacked(drawn.data(), step,
                      hosting::MutablePixelRows{out, step, width, height,
                                                hosting::kRgba});
}

}  // namespace erasefx::mlt
