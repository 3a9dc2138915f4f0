// CrossZoom. Per pixel: one jitter draw, then J samples on the segment from
// the pixel to 30 % of the way to the blur centre, each a cross-fade of the
// two frames, weighted (o - o^2) * 4 by its offset o along the line. The
// draws of a run of pixels (the planar renderer: of the whole picture) are
// made first, in pixel order, then the run's pixels are drawn together.
#include "transitions/cross_zoom.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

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

// count pixels' draws r = rand() % 100, in pixel order.
void DrawJitter(uint8_t* jitter, int32_t count) {
  constexpr int32_t kBatch = 256;
  int32_t draws[kBatch];
  for (int32_t first = 0; first < count; first += kBatch) {
    const int32_t n = std::min(kBatch, count - first);
    RuntimeRandDraws(n, draws);
    for (int32_t k = 0; k < n; ++k) {
      // (the draws are never negative)
      jitter[first + k] =
          static_cast<uint8_t>(static_cast<uint32_t>(draws[k]) % 100u);
    }
  }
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
                     const uint8_t* to, size_t rowSize, int32_t y, int32_t first,
                     int32_t last, uint8_t* out) {
  uint8_t jitter[kJitterRun];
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
    DrawPackedPiece(call, images.from, images.to, images.rowSize, y, 0, images.width,
                    images.OutRow(y));
  }
}

// Every pixel of a 2 x 2 block overwrites the block's chroma sample, so
// only the last one in visiting order matters: on the block's second row
// (or the picture's last), the odd columns and, at an odd width, the last.
bool RowDecidesChroma(int32_t y, int32_t height) {
  return y % 2 == 1 || y == height - 1;
}

// The planar picture's samples: either the frames' bytes or, when the call
// could hold them, the three planes faded once (the same results, with one
// read per sample instead of two and a fade).
struct PlanarSources {
  ZoomPlanes luma, chroma;
  ZoomFadedPlanes fadedLuma, fadedChroma;
  std::unique_ptr<float[]> faded;

  bool IsFaded() const { return faded != nullptr; }
};

PlanarSources SourcesOf(const PlanarFrames& f, const ZoomBlurCall& call) {
  PlanarSources s;
  s.luma.to[0] = f.toY.data;
  s.luma.from[0] = f.fromY.data;
  s.luma.stride = f.strideY;
  s.chroma.count = 2;
  s.chroma.to[0] = f.toU.data;
  s.chroma.to[1] = f.toV.data;
  s.chroma.from[0] = f.fromU.data;
  s.chroma.from[1] = f.fromV.data;
  s.chroma.stride = f.strideU;
  s.chroma.shift = 1;
  const size_t lumaFloats =
      static_cast<size_t>(f.width) * static_cast<size_t>(f.height);
  const size_t chromaFloats =
      static_cast<size_t>(f.chromaWidth) * static_cast<size_t>(f.chromaHeight);
  s.faded.reset(new (std::nothrow) float[lumaFloats + 2 * chromaFloats]);
  if (!s.IsFaded()) return s;  // drawn from the bytes instead
  float* fadedY = s.faded.get();
  float* fadedU = fadedY + lumaFloats;
  float* fadedV = fadedU + chromaFloats;
  ZoomFadePlane(call, f.toY.data, f.fromY.data, f.strideY, f.width, f.height,
                fadedY);
  ZoomFadePlane(call, f.toU.data, f.fromU.data, f.strideU, f.chromaWidth,
                f.chromaHeight, fadedU);
  ZoomFadePlane(call, f.toV.data, f.fromV.data, f.strideU, f.chromaWidth,
                f.chromaHeight, fadedV);
  s.fadedLuma.faded[0] = fadedY;
  s.fadedLuma.width = f.width;
  s.fadedChroma.count = 2;
  s.fadedChroma.faded[0] = fadedU;
  s.fadedChroma.faded[1] = fadedV;
  s.fadedChroma.width = f.chromaWidth;
  s.fadedChroma.shift = 1;
  return s;
}

// Results k of a run go to out[0][k] (and out[1][k]).
void DrawRun(const ZoomBlurCall& call, PlanarSources* s, bool chroma,
             uint8_t* const* out, int32_t y, int32_t firstX, int32_t step,
             int32_t count, const uint8_t* jitter) {
  if (s->IsFaded()) {
    ZoomFadedPlanes& planes = chroma ? s->fadedChroma : s->fadedLuma;
    planes.out[0] = out[0];
    planes.out[1] = out[1];
    ZoomBlurFadedRun(call, planes, y, firstX, step, count, jitter);
  } else {
    ZoomPlanes& planes = chroma ? s->chroma : s->luma;
    planes.out[0] = out[0];
    planes.out[1] = out[1];
    ZoomBlurPlanarRun(call, planes, y, firstX, step, count, jitter);
  }
}

// The chroma of the deciding pixels of the run [x0, x1) of row y, x0 even.
void DrawChromaOfRun(const PlanarFrames& f, const ZoomBlurCall& call,
                     PlanarSources* s, int32_t y, int32_t x0, int32_t x1,
                     const uint8_t* jitter) {
  uint8_t* outU = f.outU.Row(y / 2);
  uint8_t* outV = f.outV.Row(y / 2);
  uint8_t oddJitter[kJitterRun / 2];
  const int32_t odd = (x1 - x0) / 2;
  for (int32_t k = 0; k < odd; ++k) oddJitter[k] = jitter[2 * k + 1];
  uint8_t* const oddOut[2] = {outU + x0 / 2, outV + x0 / 2};
  DrawRun(call, s, true, oddOut, y, x0 + 1, 2, odd, oddJitter);
  const int32_t last = f.width - 1;
  if (last % 2 == 0 && last >= x0 && last < x1) {
    uint8_t* const lastOut[2] = {outU + last / 2, outV + last / 2};
    DrawRun(call, s, true, lastOut, y, last, 1, 1, jitter + (last - x0));
  }
}

void DrawPlanarRow(const PlanarFrames& f, const ZoomBlurCall& call, PlanarSources* s,
                   int32_t y) {
  uint8_t* outY = f.outY.Row(y);
  uint8_t jitter[kJitterRun];
  for (int32_t x0 = 0; x0 < f.width; x0 += kJitterRun) {
    const int32_t x1 = std::min(f.width, x0 + kJitterRun);
    DrawJitter(jitter, x1 - x0);
    uint8_t* const out[2] = {outY + x0, nullptr};
    DrawRun(call, s, false, out, y, x0, 1, x1 - x0, jitter);
    if (RowDecidesChroma(y, f.height))
      DrawChromaOfRun(f, call, s, y, x0, x1, jitter);
  }
}

// Samples lie between a pixel and 30 % of the way to the blur centre, so
// the samples of a strip of 128 columns, drawn row after row, come from a
// band of rows and columns that the processor's caches hold; row after
// row across the whole width they would not fit. The jitter draws are all
// made first, in pixel order, so each pixel keeps its draw.
constexpr int32_t kStripWidth = 128;

// The draws are held strip after strip, each strip's rows one after
// another, so that a strip reads them in order: held as the picture's
// rows, every row of a strip would start a new cache line far from the
// last one, and those loads missed the caches.
size_t StripDrawsAt(int32_t height, int32_t x0, int32_t stripWidth, int32_t y) {
  return static_cast<size_t>(x0) * static_cast<size_t>(height) +
         static_cast<size_t>(y) * static_cast<size_t>(stripWidth);
}

bool DrawStripJitter(const PlanarFrames& f, uint8_t* draws) {
  std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[f.width]);
  if (row == nullptr) return false;
  for (int32_t y = 0; y < f.height; ++y) {
    DrawJitter(row.get(), f.width);
    for (int32_t x0 = 0; x0 < f.width; x0 += kStripWidth) {
      const int32_t stripWidth = std::min(kStripWidth, f.width - x0);
      std::copy(row.get() + x0, row.get() + x0 + stripWidth,
                draws + StripDrawsAt(f.height, x0, stripWidth, y));
    }
  }
  return true;
}

bool DrawPlanarStrips(const PlanarFrames& f, const ZoomBlurCall& call,
                      PlanarSources* s) {
  const size_t pixels = static_cast<size_t>(f.width) * static_cast<size_t>(f.height);
  std::unique_ptr<uint8_t[]> draws(new (std::nothrow) uint8_t[pixels]);
  if (draws == nullptr || !DrawStripJitter(f, draws.get())) return false;
  for (int32_t x0 = 0; x0 < f.width; x0 += kStripWidth) {
    const int32_t x1 = std::min(f.width, x0 + kStripWidth);
    for (int32_t y = 0; y < f.height; ++y) {
      const uint8_t* jitter = &draws[StripDrawsAt(f.height, x0, x1 - x0, y)];
      uint8_t* const out[2] = {f.outY.Row(y) + x0, nullptr};
      DrawRun(call, s, false, out, y, x0, 1, x1 - x0, jitter);
      if (RowDecidesChroma(y, f.height))
        DrawChromaOfRun(f, call, s, y, x0, x1, jitter);
    }
  }
  return true;
}

}  // namespace

// The curve's precision is the one it is defined with: the quotient and
// both powers are formed in double from the widened floats, with the
// integer constants taken as doubles too.
float ExpoInOut(float b, float c, float d, float t) {
  if (t == 0.0f) return b;
  if (t == d) return b + c;
  const double half = static_cast<double>(c) * 0.5;
  const float q =
      static_cast<float>(static_cast<double>(t) / (static_cast<double>(d) * 0.5));
  const double exponent = static_cast<double>(q) - 1.0;
  if (q < 1.0f) {
    return static_cast<float>(std::pow(2.0, exponent * 10.0) * half +
                              static_cast<double>(b));
  }
  return static_cast<float>((2.0 - std::pow(2.0, exponent * -10.0)) * half +
                            static_cast<double>(b));
}

CrossZoomValues CrossZoomValues::For(const TransParams& params) {
  return ForProgress(static_cast<float>(SmoothPosition(params) / params.duration));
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
  PlanarSources sources = SourcesOf(frames, call);
  if (DrawPlanarStrips(frames, call, &sources)) return;
  for (int32_t y = 0; y < frames.height; ++y) {
    DrawPlanarRow(frames, call, &sources, y);
  }
}

void TrCrossZoomRGB(ImageHandle out, ImageHandle from, ImageHandle to,
                    const TransParams* params) {
  PackedImages images;
  if (!OpenPacked(out, from, to, &images)) return;
  const CrossZoomValues values = CrossZoomValues::For(*params);
  // The loop runs over the "from" image's pixels while every image is
  // addressed with the output's geometry. Unless the two counts agree the
  // loop would leave the output or the "from" image, so the output then
  // stays cleared. When they agree every output byte is drawn below, and
  // clearing it first would change none of them.
  const int64_t outPixels = static_cast<int64_t>(images.width) * images.height;
  const int64_t fromPixels =
      static_cast<int64_t>(ImageGetWidth(from)) * ImageGetHeight(from);
  if (fromPixels != outPixels) {
    ClearPacked(images);
    return;
  }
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
