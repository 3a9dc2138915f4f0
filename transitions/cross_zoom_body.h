// CrossZoom's working parts, which its tests reach: the per-call values, the
// sample rule and the packed renderer's loop body.
#pragma once

#include <cstdint>

#include "frame/parallel.h"
#include "transitions/cross_zoom.h"

namespace erasefx {

// Samples per pixel: the loop body takes one fewer than the other paths.
inline constexpr int32_t kCrossZoomBodySamples = 5;
inline constexpr int32_t kCrossZoomSamples = 6;

// The exponential in-out curve from b to b + c over the span d, at time t.
float ExpoInOut(float b, float c, float d, float t);

// What a call computes once from the timing.
struct CrossZoomValues {
  float h = 0;             // progress, not clamped
  float centerFactor = 0;  // blur centre column as a fraction of the width
  float mix = 0;           // share of "to" in the cross-fade
  float blur = 0;          // length factor of the blur, 0.5 halfway

  static CrossZoomValues For(const TransParams& params);
  static CrossZoomValues ForProgress(float h);
};

// One sample of a pixel: where it is read and how much it counts.
struct ZoomSample {
  int32_t col;
  int32_t row;
  float weight;
};

// Sample j of pixel (x, y) of a width x height picture, for the jitter
// draw r (0 to 99). The position is kept inside the picture.
ZoomSample CrossZoomSampleAt(const CrossZoomValues& values, int32_t width,
                             int32_t height, int32_t x, int32_t y, int32_t r,
                             int32_t j);

// The packed renderer's loop body: the three view pointers, then the
// per-call values. The picture's size is that of the "from" view. Index k
// takes the k-th draw after the calling thread's state when the body was
// made, whichever thread runs it; the body leaves every thread's state as
// it was (the renderer moves the caller's on past the picture).
class ParallelCrossZoom : public PackedLoopBody {
 public:
  ParallelCrossZoom(const PackedViews& views, const CrossZoomValues& values);
  void operator()(const PixelRange& range) const override;

  float centerFactor;
  float mix;
  float blur;
  uint32_t firstState;
};

}  // namespace erasefx
