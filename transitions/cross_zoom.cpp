// CrossZoom. Per pixel: one jitter draw, then J samples on the segment from
// the pixel to 30 % of the way to the blur centre, each a cross-fade of the
// two frames, weighted (o - o^2) * 4 by its offset o along the line.
#include "transitions/cross_zoom.h"

#include <cmath>

#include "frame/counts.h"
#include "frame/packed.h"
#include "frame/planar.h"
#include "frame/progress.h"
#include "frame/random.h"
#include "host/image_proc.h"

namespace erasefx {
namespace {

constexpr double kPi = 3.141592653589793;

// The line of one pixel towards the blur centre, with its jitter.
struct ZoomLine {
  int32_t width;
  int32_t height;
  int32_t x;
  int32_t y;
  float dx;
  float dy;
  float jitter;  // r * 0.01
};

// dy is H * 0.5 - y; formed in float or in double it is exact for every
// size a renderer draws, so all paths share this.
ZoomLine LineOf(const CrossZoomValues& v, int32_t width, int32_t height,
                int32_t x, int32_t y, int32_t r) {
  return ZoomLine{
      width,
      height,
      x,
      y,
      static_cast<float>(width) * v.centerFactor - static_cast<float>(x),
      static_cast<float>(height * 0.5 - y),
      static_cast<float>(r * 0.01)};
}

// Outside h in [-0.5, 1.5] the centre leaves the picture and a sample could
// too: its position is clamped to the picture's edge. Inside that range the
// clamp never changes a position.
ZoomSample SampleOf(const CrossZoomValues& v, const ZoomLine& line, int32_t j) {
  const float o =
      static_cast<float>((static_cast<float>(j) + line.jitter) * 0.1);
  const float weight = static_cast<float>((o - o * o) * 4.0);
  const float tx = o * line.dx * v.blur + static_cast<float>(line.x);
  const float ty = o * line.dy * v.blur + static_cast<float>(line.y);
  return ZoomSample{ClampInt(TruncToInt32(tx), 0, line.width - 1),
                    ClampInt(TruncToInt32(ty), 0, line.height - 1), weight};
}

// The cross-fade of one component, with "to" * mix in float.
float CrossFade(uint8_t to, uint8_t from, float mix) {
  return static_cast<float>(static_cast<float>(to) * mix +
                            (1.0 - mix) * static_cast<double>(from));
}

uint8_t Average(float sum, float weightSum) {
  return static_cast<uint8_t>(
      ClampInt(TruncToInt32(sum / weightSum), 0, 255));
}

// Averages kComponents components over the pixel's samples. `fetch(sample,
// k, &to, &from)` reads component k of both frames at a sample.
template <int32_t kComponents, typename Fetch>
void AverageSamples(const CrossZoomValues& v, const ZoomLine& line,
                    int32_t samples, Fetch fetch, uint8_t* result) {
  float sums[kComponents] = {};
  float weightSum = 0;
  for (int32_t j = 0; j < samples; ++j) {
    const ZoomSample sample = SampleOf(v, line, j);
    for (int32_t k = 0; k < kComponents; ++k) {
      uint8_t to = 0;
      uint8_t from = 0;
      fetch(sample, k, &to, &from);
      sums[k] += CrossFade(to, from, v.mix) * sample.weight;
    }
    weightSum += sample.weight;
  }
  for (int32_t k = 0; k < kComponents; ++k) {
    result[k] = Average(sums[k], weightSum);
  }
}

int32_t JitterDraw() { return RuntimeRand() % 100; }

// One packed pixel: four bytes treated alike.
void DrawPackedPixel(const CrossZoomValues& v, int32_t width, int32_t height,
                     int32_t x, int32_t y, int32_t samples, const uint8_t* from,
                     const uint8_t* to, size_t rowSize, uint8_t* target) {
  const ZoomLine line = LineOf(v, width, height, x, y, JitterDraw());
  AverageSamples<kBytesPerPixel>(
      v, line, samples,
      [&](const ZoomSample& s, int32_t k, uint8_t* toByte, uint8_t* fromByte) {
        const size_t offset = rowSize * static_cast<size_t>(s.row) +
                              static_cast<size_t>(s.col) * kBytesPerPixel + k;
        *toByte = to[offset];
        *fromByte = from[offset];
      },
      target);
}

void DrawPackedSerial(const PackedImages& images, const CrossZoomValues& v) {
  for (int32_t y = 0; y < images.height; ++y) {
    uint8_t* row = images.OutRow(y);
    for (int32_t x = 0; x < images.width; ++x) {
      DrawPackedPixel(v, images.width, images.height, x, y, kCrossZoomSamples,
                      images.from, images.to, images.rowSize,
                      row + static_cast<size_t>(x) * kBytesPerPixel);
    }
  }
}

// Every pixel of a 2 x 2 block overwrites the block's chroma sample, so
// only the last one in visiting order matters: the bottom-right pixel, or
// the last present one at an odd right or bottom edge.
bool DecidesChroma(int32_t x, int32_t y, int32_t width, int32_t height) {
  return (x % 2 == 1 || x == width - 1) && (y % 2 == 1 || y == height - 1);
}

void DrawPlanarPixel(const PlanarFrames& f, const CrossZoomValues& v,
                     int32_t x, int32_t y) {
  const ZoomLine line = LineOf(v, f.width, f.height, x, y, JitterDraw());
  if (!DecidesChroma(x, y, f.width, f.height)) {
    AverageSamples<1>(
        v, line, kCrossZoomSamples,
        [&](const ZoomSample& s, int32_t, uint8_t* to, uint8_t* from) {
          *to = f.toY.Row(s.row)[s.col];
          *from = f.fromY.Row(s.row)[s.col];
        },
        &f.outY.Row(y)[x]);
    return;
  }
  const Plane<const uint8_t>* toPlanes[3] = {&f.toY, &f.toU, &f.toV};
  const Plane<const uint8_t>* fromPlanes[3] = {&f.fromY, &f.fromU, &f.fromV};
  uint8_t result[3];
  AverageSamples<3>(
      v, line, kCrossZoomSamples,
      [&](const ZoomSample& s, int32_t k, uint8_t* to, uint8_t* from) {
        const int32_t row = k == 0 ? s.row : s.row / 2;
        const int32_t col = k == 0 ? s.col : s.col / 2;
        *to = toPlanes[k]->Row(row)[col];
        *from = fromPlanes[k]->Row(row)[col];
      },
      result);
  f.outY.Row(y)[x] = result[0];
  f.outU.Row(y / 2)[x / 2] = result[1];
  f.outV.Row(y / 2)[x / 2] = result[2];
}

}  // namespace

float ExpoInOut(float b, float c, float d, float t) {
  if (t == 0) return b;
  if (t == d) return b + c;
  const float q = static_cast<float>(t / (d * 0.5));
  if (q < 1) {
    return static_cast<float>(std::pow(2.0, (q - 1.0) * 10) * (c * 0.5) + b);
  }
  return static_cast<float>((2 - std::pow(2.0, (q - 1.0) * -10)) * (c * 0.5) +
                            b);
}

CrossZoomValues CrossZoomValues::For(const TransParams& params) {
  return ForProgress(
      static_cast<float>(SmoothPosition(params) / params.duration));
}

CrossZoomValues CrossZoomValues::ForProgress(float h) {
  CrossZoomValues v;
  v.h = h;
  v.centerFactor = v.h * 0.5f + 0.25f;
  v.mix = ExpoInOut(0, 1, 1, v.h);
  v.blur = static_cast<float>(
      0 - (std::cos(static_cast<double>(v.h) * kPi * 2) - 1) * 0.25);
  return v;
}

ZoomSample CrossZoomSampleAt(const CrossZoomValues& values, int32_t width,
                             int32_t height, int32_t x, int32_t y, int32_t r,
                             int32_t j) {
  return SampleOf(values, LineOf(values, width, height, x, y, r), j);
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
  const int32_t height = fromView->rows;
  for (int32_t i = range.start; i < range.end; ++i) {
    const PixelPosition at = PixelAt(i, width);
    DrawPackedPixel(v, width, height, at.x, at.y, kCrossZoomBodySamples,
                    fromView->data, toView->data, fromView->step[0],
                    ViewPixel(*outView, at.x, at.y));
  }
}

}  // namespace erasefx

using namespace erasefx;

void TrCrossZoomYUV(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                    const TransParams* params) {
  PlanarFrames frames;
  if (!OpenPlanar(out, from, to, &frames)) return;
  const CrossZoomValues values = CrossZoomValues::For(*params);
  ClearPlanar(frames);
  for (int32_t y = 0; y < frames.height; ++y) {
    for (int32_t x = 0; x < frames.width; ++x) {
      DrawPlanarPixel(frames, values, x, y);
    }
  }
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
