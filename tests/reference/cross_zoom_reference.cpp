// CrossZoom, one pixel at a time. The jitter draws come from a generator
// the caller hands in, in the state the renderer's thread starts from.
#include "tests/reference/references.h"

#include <cmath>

namespace erasefx::reference {
namespace {

// The exponential in-out curve from b to b + c over the span d, at time t.
float ExpoInOut(float b, float c, float d, float t) {
  if (t == 0.0f) return b;
  if (t == d) return b + c;
  const float q =
      static_cast<float>(static_cast<double>(t) / (static_cast<double>(d) * 0.5));
  const double half = static_cast<double>(c) * 0.5;
  if (q < 1.0f) {
    return static_cast<float>(std::pow(2.0, (static_cast<double>(q) - 1.0) * 10.0) *
                                  half +
                              static_cast<double>(b));
  }
  return static_cast<float>(
      (2.0 - std::pow(2.0, (static_cast<double>(q) - 1.0) * -10.0)) * half +
      static_cast<double>(b));
}

struct CrossZoomCall {
  float h;
  float centerFactor;
  float mix;
  float blur;
};

CrossZoomCall Values(const TransParams& params) {
  const double pi = 3.141592653589793;
  CrossZoomCall c;
  c.h = static_cast<float>(SmoothPosition(params) / params.duration);
  c.centerFactor = c.h * 0.5f + 0.25f;
  c.mix = ExpoInOut(0.0f, 1.0f, 1.0f, c.h);
  c.blur = static_cast<float>(
      0.0 - (std::cos(static_cast<double>(c.h) * pi * 2.0) - 1.0) * 0.25);
  return c;
}

struct Sample {
  int32_t col;
  int32_t row;
  float w;
};

// Sample j of pixel (x, y) with jitter r. Positions are held inside the
// picture: for h in [-0.5, 1.5] that never changes one.
Sample SampleAt(const CrossZoomCall& c, int32_t width, int32_t height, int32_t x,
                int32_t y, int32_t r, int32_t j) {
  const float dx =
      static_cast<float>(width) * c.centerFactor - static_cast<float>(x);
  const float dy = static_cast<float>(height) * 0.5f - static_cast<float>(y);
  const float v = static_cast<float>(static_cast<double>(r) * 0.01);
  const float sum = static_cast<float>(j) + v;
  const float o = static_cast<float>(static_cast<double>(sum) * 0.1);
  const float difference = o - o * o;
  const float w = static_cast<float>(static_cast<double>(difference) * 4.0);
  const float tx = o * dx * c.blur + static_cast<float>(x);
  const float ty = o * dy * c.blur + static_cast<float>(y);
  return Sample{Clamp(Trunc(static_cast<double>(tx)), 0, width - 1),
                Clamp(Trunc(static_cast<double>(ty)), 0, height - 1), w};
}

float CrossFade(const CrossZoomCall& c, uint8_t to, uint8_t from) {
  const float toPart = static_cast<float>(to) * c.mix;
  const double fromPart =
      (1.0 - static_cast<double>(c.mix)) * static_cast<double>(from);
  return static_cast<float>(static_cast<double>(toPart) + fromPart);
}

uint8_t Average(float sum, float weightSum) {
  return static_cast<uint8_t>(
      Clamp(Trunc(static_cast<double>(sum / weightSum)), 0, 255));
}

}  // namespace

void ReferenceCrossZoomPlanar(YuvFrame* out, const YuvFrame* from,
                              const YuvFrame* to, const TransParams* params,
                              RuntimeGenerator* generator) {
  const PlanarCall call = OpenPlanarCall(out, from, to);
  const CrossZoomCall c = Values(*params);
  ClearPlanarCall(call);
  for (int32_t y = 0; y < call.height; ++y) {
    for (int32_t x = 0; x < call.width; ++x) {
      const int32_t r = generator->Next() % 100;
      float sumY = 0.0f, sumU = 0.0f, sumV = 0.0f, weightSum = 0.0f;
      for (int32_t j = 0; j < 6; ++j) {
        const Sample s = SampleAt(c, call.width, call.height, x, y, r, j);
        sumY +=
            CrossFade(c, call.to.Y(s.col, s.row), call.from.Y(s.col, s.row)) * s.w;
        sumU +=
            CrossFade(c, call.to.U(s.col, s.row), call.from.U(s.col, s.row)) * s.w;
        sumV +=
            CrossFade(c, call.to.V(s.col, s.row), call.from.V(s.col, s.row)) * s.w;
        weightSum += s.w;
      }
      // Every pixel overwrites its block's chroma: the last one decides.
      call.out.Y(x, y) = Average(sumY, weightSum);
      call.out.U(x, y) = Average(sumU, weightSum);
      call.out.V(x, y) = Average(sumV, weightSum);
    }
  }
}

// Above 1000 "from" pixels the loop body draws, 5 samples per pixel, and the
// draws follow pixel order only when it runs on one worker thread, the
// caller's; below, the caller's thread draws with 6.
void ReferenceCrossZoomPacked(ImageHandle out, ImageHandle from, ImageHandle to,
                              const TransParams* params,
                              RuntimeGenerator* generator) {
  const PackedCall call = OpenPackedCall(out, from, to);
  const CrossZoomCall c = Values(*params);
  ClearPackedCall(call);
  const int64_t pixels = static_cast<int64_t>(ImageGetWidth(from)) *
                         static_cast<int64_t>(ImageGetHeight(from));
  const int32_t samples = pixels > 1000 ? 5 : 6;
  for (int32_t y = 0; y < call.height; ++y) {
    for (int32_t x = 0; x < call.width; ++x) {
      const int32_t r = generator->Next() % 100;
      float sums[4] = {0.0f, 0.0f, 0.0f, 0.0f};
      float weightSum = 0.0f;
      for (int32_t j = 0; j < samples; ++j) {
        const Sample s = SampleAt(c, call.width, call.height, x, y, r, j);
        const uint8_t* toPixel = call.to.Pixel(s.col, s.row);
        const uint8_t* fromPixel = call.from.Pixel(s.col, s.row);
        for (int32_t k = 0; k < 4; ++k) {
          sums[k] += CrossFade(c, toPixel[k], fromPixel[k]) * s.w;
        }
        weightSum += s.w;
      }
      uint8_t* target = call.out.Pixel(x, y);
      for (int32_t k = 0; k < 4; ++k) target[k] = Average(sums[k], weightSum);
    }
  }
}

}  // namespace erasefx::reference
