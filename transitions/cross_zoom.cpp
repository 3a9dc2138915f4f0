// CrossZoom. Per pixel: one jitter draw, then J samples on the segment from
// the pixel to 30 % of the way to the blur centre, each a cross-fade of the
// two frames, weighted (o - o^2) * 4 by its offset o along the line. A row's
// draws are made first, in pixel order, then its pixels are drawn together.
#include "transitions/cross_zoom.h"

#include <algorithm>
#include <cmath>

#include "frame/packed.h"
#include "frame/planar.h"
#include "frame/progress.h"
#include "frame/random.h"
#include "frame/zoom_blur.h"
#include "host/image_proc.h"

namespace erasefx {
namespace {

constexpr double kPi = 3.141592653589793;

// Pixels whose jitter draws are held at once: a run of a row.
constexpr int32_t kJitterRun = 256;

void DrawJitter(int32_t* jitter, int32_t count) {
  for (int32_t k = 0; k < count; ++k) jitter[k] = RuntimeRand() % 100;
}

ZoomBlurCall BlurCallOf(const CrossZoomValues& v, int32_t width, int32_t height,
                        int32_t samples) {
  ZoomBlurCall call;
  call.width = width;
  call.height = height;
  call.samples = samples;
  call.centreX = static_cast<float>(width) * v.centerFactor;
  call.blur = v.blur;
  call.mix = v.mix;
  call.fromShare = 1.0 - static_cast<double>(v.mix);
  return call;
}

// Pixels first to last - 1 of memory row y of packed images, drawn a run at
// a time; `out` is the row's first pixel.
void DrawPackedPiece(const ZoomBlurCall& call, const uint8_t* from,
                     const uint8_t* to, size_t rowSize, int32_t y,
                     int32_t first, int32_t last, uint8_t* out) {
  int32_t jitter[kJitterRun];
  for (int32_t x0 = first; x0 < last; x0 += kJitterRun) {
    const int32_t count = std::min(kJitterRun, last - x0);
    DrawJitter(jitter, count);
    ZoomBlurPackedRun(call, to, from, rowSize, y, x0, count, jitter,
                      out + static_cast<size_t>(x0) * kBytesPerPixel);
  }
}

void DrawPackedSerial(const PackedImages& images, const CrossZoomValues& v) {
  const ZoomBlurCall call =
      BlurCallOf(v, images.width, images.height, kCrossZoomSamples);
  for (int32_t y = 0; y < images.height; ++y) {
    DrawPackedPiece(call, images.from, images.to, images.rowSize, y, 0,
                    images.width, images.OutRow(y));
  }
}

// Every pixel of a 2 x 2 block overwrites the block's chroma sample, so
// only the last one in visiting order matters: on the block's second row
// (or the picture's last), the odd columns and, at an odd width, the last.
bool RowDecidesChroma(int32_t y, int32_t height) {
  return y % 2 == 1 || y == height - 1;
}

// The chroma of the deciding pixels of the run [x0, x1) of row y, x0 even.
void DrawChromaOfRun(const PlanarFrames& f, const ZoomBlurCall& call,
                     int32_t y, int32_t x0, int32_t x1, const int32_t* jitter) {
  ZoomPlanes chroma;
  chroma.count = 2;
  chroma.to[0] = f.toU.data;
  chroma.to[1] = f.toV.data;
  chroma.from[0] = f.fromU.data;
  chroma.from[1] = f.fromV.data;
  chroma.stride = f.strideU;
  chroma.shift = 1;
  uint8_t* outU = f.outU.Row(y / 2);
  uint8_t* outV = f.outV.Row(y / 2);
  int32_t oddJitter[kJitterRun / 2];
  const int32_t odd = (x1 - x0) / 2;
  for (int32_t k = 0; k < odd; ++k) oddJitter[k] = jitter[2 * k + 1];
  chroma.out[0] = outU + x0 / 2;
  chroma.out[1] = outV + x0 / 2;
  ZoomBlurPlanarRun(call, chroma, y, x0 + 1, 2, odd, oddJitter);
  const int32_t last = f.width - 1;
  if (last % 2 == 0 && last >= x0 && last < x1) {
    chroma.out[0] = outU + last / 2;
    chroma.out[1] = outV + last / 2;
    ZoomBlurPlanarRun(call, chroma, y, last, 1, 1, jitter + (last - x0));
  }
}

void DrawPlanarRow(const PlanarFrames& f, const ZoomBlurCall& call, int32_t y) {
  ZoomPlanes luma;
  luma.to[0] = f.toY.data;
  luma.from[0] = f.fromY.data;
  luma.stride = f.strideY;
  uint8_t* outY = f.outY.Row(y);
  int32_t jitter[kJitterRun];
  for (int32_t x0 = 0; x0 < f.width; x0 += kJitterRun) {
    const int32_t x1 = std::min(f.width, x0 + kJitterRun);
    DrawJitter(jitter, x1 - x0);
    luma.out[0] = outY + x0;
    ZoomBlurPlanarRun(call, luma, y, x0, 1, x1 - x0, jitter);
    if (RowDecidesChroma(y, f.height)) DrawChromaOfRun(f, call, y, x0, x1, jitter);
  }
}

}  // namespace

// The curve's precision is the one it is defined with: the quotient and
// both powers are formed in double from the widened floats, with the
// integer constants taken as doubles too.
float ExpoInOut(float b, float c, float d, float t) {
  if (t == 0.0f) return b;
  if (t == d) return b + c;
  const double half = static_cast<double>(c) * 0.5;
  const float q = static_cast<float>(static_cast<double>(t) /
                                     (static_cast<double>(d) * 0.5));
  const double exponent = static_cast<double>(q) - 1.0;
  if (q < 1.0f) {
    return static_cast<float>(std::pow(2.0, exponent * 10.0) * half +
                              static_cast<double>(b));
  }
  return static_cast<float>((2.0 - std::pow(2.0, exponent * -10.0)) * half +
                            static_cast<double>(b));
}

CrossZoomValues CrossZoomValues::For(const TransParams& params) {
  return ForProgress(
      static_cast<float>(SmoothPosition(params) / params.duration));
}

CrossZoomValues CrossZoomValues::ForProgress(float h) {
  CrossZoomValues v;
  v.h = h;
  v.centerFactor = v.h * 0.5f + 0.25f;
  v.mix = ExpoInOut(0.0f, 1.0f, 1.0f, v.h);
  v.blur = static_cast<float>(
      0.0 - (std::cos(static_cast<double>(v.h) * kPi * 2.0) - 1.0) * 0.25);
  return v;
}

ZoomSample CrossZoomSampleAt(const CrossZoomValues& values, int32_t width,
                             int32_t height, int32_t x, int32_t y, int32_t r,
                             int32_t j) {
  const ZoomBlurCall call = BlurCallOf(values, width, height, kCrossZoomSamples);
  const ZoomSamplePosition s = ZoomSampleOf(call, x, y, r, j);
  return ZoomSample{s.col, s.row, s.weight};
}

ParallelCrossZoom::ParallelCrossZoom(const PackedViews& views,
                                     const CrossZoomValues& values)
    : PackedLoopBody(views),
      centerFactor(values.centerFactor),
      mix(values.mix),
      blur(values.blur) {}

void ParallelCrossZoom::operator()(const cv::Range& range) const {
  CrossZoomValues v;
  v.centerFactor = centerFactor;
  v.mix = mix;
  v.blur = blur;
  const int32_t width = fromView->cols;
  const ZoomBlurCall call =
      BlurCallOf(v, width, fromView->rows, kCrossZoomBodySamples);
  ForEachRowPiece(range.start, range.end, width,
                  [&](int32_t y, int32_t x0, int32_t x1) {
                    DrawPackedPiece(call, fromView->data, toView->data,
                                    fromView->step[0], y, x0, x1,
                                    ViewPixel(*outView, 0, y));
                  });
}

}  // namespace erasefx

using namespace erasefx;

void TrCrossZoomYUV(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                    const TransParams* params) {
  PlanarFrames frames;
  if (!OpenPlanar(out, from, to, &frames)) return;
  const CrossZoomValues values = CrossZoomValues::For(*params);
  const ZoomBlurCall call =
      BlurCallOf(values, frames.width, frames.height, kCrossZoomSamples);
  ClearPlanar(frames);
  for (int32_t y = 0; y < frames.height; ++y) DrawPlanarRow(frames, call, y);
}

void TrCrossZoomRGB(ImageHandle out, ImageHandle from, ImageHandle to,
                    const TransParams* params) {
  PackedImages images;
  if (!OpenPacked(out, from, to, &images)) return;
  const CrossZoomValues values = CrossZoomValues::For(*params);
  ClearPacked(images);
  // The loop runs over the "from" image's pixels while every image is
  // addressed with the output's geometry. Unless the two counts agree the
  // loop would leave the output or the "from" image, so the output then
  // stays cleared.
  const int64_t outPixels = static_cast<int64_t>(images.width) * images.height;
  const int64_t fromPixels =
      static_cast<int64_t>(ImageGetWidth(from)) * ImageGetHeight(from);
  if (fromPixels != outPixels) return;
  if (GoesParallel(fromPixels, kCrossZoomParallelThreshold) &&
      fromPixels <= INT32_MAX) {
    if (DrawInParallel<ParallelCrossZoom>(images, values,
                                          static_cast<int32_t>(fromPixels))) {
      return;
    }
    // The loop stopped part way: every pixel is drawn again here.
  }
  DrawPackedSerial(images, values);
}
