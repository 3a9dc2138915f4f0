// DoorWay. Every output pixel follows one rule, stated in memory rows:
// a leaf pixel shows a stretched, shifted "from" pixel; otherwise the pixel
// shows the "to" frame reduced by `zoom` about the centre; beyond the edge
// of that picture that faces row 0 lies its reflection, compressed 1.2 times
// and fading from 0.4; everything else keeps the cleared background.
#include "transitions/door_way.h"

#include <cmath>
#include <cstring>

#include "frame/counts.h"
#include "frame/packed.h"
#include "frame/planar.h"
#include "frame/progress.h"

namespace erasefx {
namespace {

enum class DoorWaySource { kBackground, kFrom, kTo, kReflection };

// Where an output pixel takes its value from.
struct DoorWayPixel {
  DoorWaySource source = DoorWaySource::kBackground;
  int32_t col = 0;
  int32_t row = 0;
  float weight = 0;  // the reflection's weight
  cv::Point2f zoomed;  // (mX, mY), kept for the reflection step
};

// The values the per-pixel rule reads, however the caller holds them.
struct DoorWayRule {
  float gap;
  float tiltWidth;
  float tilt;
  float zoom;
  float centerX;
  int32_t cols;
  int32_t rows;
  int32_t halfCols;
  int32_t halfRows;
};

// A NaN fails every test, so it falls through to the next step.
bool Within(float v, int32_t count) {
  return v >= 0.0f && v <= static_cast<float>(count - 1);
}

// Step 6 of the rule: the mirrored "to" row rY and the reflection's weight.
bool FindReflection(float mX, float mY, int32_t rows, int32_t cols,
                    float opacity, DoorWayPixel* pixel) {
  const float rY = static_cast<float>(mY * -1.2 - rows * 0.02);
  if (!Within(mX, cols) || !Within(rY, rows)) return false;
  const float t = rY / static_cast<float>(rows);
  pixel->source = DoorWaySource::kReflection;
  pixel->col = TruncToInt32(mX);
  pixel->row = TruncToInt32(rY);
  pixel->weight = static_cast<float>(1.0 - t + t * 0.0) * opacity;
  return true;
}

// Steps 1 to 5 of the rule; `leafShift(e, x)` forms the leaf column x + e*h
// in the precision of the caller's path. A pixel that is neither leaf nor
// "to" comes back as background with its zoomed position, for step 6.
template <typename LeafShift>
DoorWayPixel Locate(const DoorWayRule& rule, int32_t x, int32_t y,
                    LeafShift leafShift) {
  DoorWayPixel pixel;
  const float d =
      std::fabs(static_cast<float>(x) - rule.centerX) * 2.0f - rule.gap;
  if (d > 0.0f) {
    const float width = static_cast<float>(rule.cols);
    const float s = width / (width + rule.tiltWidth - d * rule.tilt);
    const int32_t e = x > rule.halfCols ? -rule.halfCols : rule.halfCols;
    const float sx = leafShift(e, x);
    const float centre = static_cast<float>(rule.halfRows) * s;
    const float sy = (static_cast<float>(y) - centre) * s + centre;
    if (Within(sx, rule.cols) && Within(sy, rule.rows)) {
      pixel.source = DoorWaySource::kFrom;
      pixel.col = TruncToInt32(sx);
      pixel.row = TruncToInt32(sy);
      return pixel;
    }
  }
  const float mX = static_cast<float>(x - rule.halfCols) * rule.zoom +
                   static_cast<float>(rule.halfCols);
  const float mY = static_cast<float>(y - rule.halfRows) * rule.zoom +
                   static_cast<float>(rule.halfRows);
  if (Within(mX, rule.cols) && Within(mY, rule.rows)) {
    pixel.source = DoorWaySource::kTo;
    pixel.col = TruncToInt32(mX);
    pixel.row = TruncToInt32(mY);
    return pixel;
  }
  pixel.zoomed = cv::Point2f(mX, mY);
  return pixel;
}

// Steps 1 to 6, for the paths that perform the reflection step inline.
template <typename LeafShift>
DoorWayPixel LocateWithReflection(const DoorWayRule& rule, int32_t x,
                                  int32_t y, LeafShift leafShift) {
  DoorWayPixel pixel = Locate(rule, x, y, leafShift);
  if (pixel.source == DoorWaySource::kBackground) {
    FindReflection(pixel.zoomed.x, pixel.zoomed.y, rule.rows, rule.cols,
                   kDoorWayFactor, &pixel);
  }
  return pixel;
}

DoorWayRule RuleOf(const DoorWayValues& v) {
  return DoorWayRule{v.gap,  v.tiltWidth, v.tilt,     v.zoom,    v.centerX,
                     v.cols, v.rows,      v.halfCols, v.halfRows};
}

// Planar and serial paths form the leaf column in double with the double h.
auto DoubleLeafShift(double h) {
  return [h](int32_t e, int32_t x) { return static_cast<float>(e * h + x); };
}

// Adds the weighted reflection of `source` to the present bytes of `target`.
void AddReflection(const uint8_t* source, float weight, uint8_t* target) {
  for (int32_t byte = 0; byte < kBytesPerPixel; ++byte) {
    target[byte] = static_cast<uint8_t>(TruncToInt32(
        static_cast<float>(source[byte]) * weight +
        static_cast<float>(target[byte])));
  }
}

void DrawPackedPixel(const DoorWayPixel& pixel, const uint8_t* from,
                     const uint8_t* to, size_t rowSize, uint8_t* target) {
  const size_t offset = rowSize * static_cast<size_t>(pixel.row) +
                        static_cast<size_t>(pixel.col) * kBytesPerPixel;
  switch (pixel.source) {
    case DoorWaySource::kFrom:
      std::memcpy(target, from + offset, kBytesPerPixel);
      break;
    case DoorWaySource::kTo:
      std::memcpy(target, to + offset, kBytesPerPixel);
      break;
    case DoorWaySource::kReflection:
      AddReflection(to + offset, pixel.weight, target);
      break;
    case DoorWaySource::kBackground:
      break;
  }
}

// The planar reflection. Luma is the cleared 16 plus the weighted source
// luma. Chroma has no background to add to: the block's sample is set to
// the source's colour difference from neutral, scaled by the same weight,
// 128 + w * (C - 128). With w at most 0.4 that stays within 76..179, and
// like a copied pixel, a reflection pixel overwrites its block's sample.
uint8_t ReflectedChroma(uint8_t source, float weight) {
  return static_cast<uint8_t>(TruncToInt32(
      static_cast<float>(source - kVideoBlackChroma) * weight +
      static_cast<float>(kVideoBlackChroma)));
}

void DrawPlanarPixel(const PlanarFrames& f, const DoorWayPixel& pixel,
                     int32_t x, int32_t y) {
  if (pixel.source == DoorWaySource::kBackground) return;
  const bool fromLeaf = pixel.source == DoorWaySource::kFrom;
  const Plane<const uint8_t>& srcY = fromLeaf ? f.fromY : f.toY;
  const Plane<const uint8_t>& srcU = fromLeaf ? f.fromU : f.toU;
  const Plane<const uint8_t>& srcV = fromLeaf ? f.fromV : f.toV;
  const uint8_t lumaIn = srcY.Row(pixel.row)[pixel.col];
  const uint8_t uIn = srcU.Row(pixel.row / 2)[pixel.col / 2];
  const uint8_t vIn = srcV.Row(pixel.row / 2)[pixel.col / 2];
  uint8_t& luma = f.outY.Row(y)[x];
  uint8_t& u = f.outU.Row(y / 2)[x / 2];
  uint8_t& v = f.outV.Row(y / 2)[x / 2];
  if (pixel.source == DoorWaySource::kReflection) {
    luma = static_cast<uint8_t>(TruncToInt32(
        static_cast<float>(lumaIn) * pixel.weight + static_cast<float>(luma)));
    u = ReflectedChroma(uIn, pixel.weight);
    v = ReflectedChroma(vIn, pixel.weight);
    return;
  }
  luma = lumaIn;
  u = uIn;
  v = vIn;
}

}  // namespace

DoorWayValues DoorWayValues::For(int32_t width, int32_t height,
                                 const TransParams& params) {
  DoorWayValues v;
  v.h = SmoothPosition(params) / params.duration;
  v.progress = static_cast<float>(v.h);
  v.gap = static_cast<float>(width * v.h);
  const double tilt = v.h * static_cast<double>(kDoorWayFactor);
  v.tiltWidth = static_cast<float>(tilt * width);
  v.tilt = static_cast<float>(tilt);
  const float a = static_cast<float>(1 - v.h);
  // 1 - a + a x 3, the sum formed in double from the float a and the float
  // product a x 3 (in float, 1 - a would land a step off for some h).
  v.zoom = static_cast<float>(1.0 - static_cast<double>(a) +
                              static_cast<double>(a * 3.0f));
  v.cols = width;
  v.rows = height;
  v.halfCols = width >> 1;
  v.halfRows = height >> 1;
  v.centerX = static_cast<float>(width * 0.5);
  return v;
}

ParallelDoorWay::ParallelDoorWay(const PackedViews& views,
                                 const DoorWayValues& values)
    : PackedLoopBody(views),
      progress(values.progress),
      gap(values.gap),
      tiltWidth(values.tiltWidth),
      tilt(values.tilt),
      zoom(values.zoom),
      rows(views.out.rows),
      cols(views.out.cols),
      step(static_cast<int32_t>(views.out.step[0])),
      halfCols(cols >> 1),
      halfRows(rows >> 1),
      centerX(static_cast<float>(cols * 0.5)) {}

void ParallelDoorWay::operator()(const cv::Range& range) const {
  const DoorWayRule rule{gap,  tiltWidth, tilt,     zoom,    centerX,
                         cols, rows,      halfCols, halfRows};
  // The loop body forms the leaf column in single precision.
  const float shift = progress;
  const auto leafShift = [shift](int32_t e, int32_t x) {
    return static_cast<float>(e) * shift + static_cast<float>(x);
  };
  for (int32_t i = range.start; i < range.end; ++i) {
    const PixelPosition at = PixelAt(i, cols);
    uint8_t* target = ViewPixel(*outView, at.x, at.y);
    // Each index clears its own pixel before drawing it: the same bytes as
    // clearing the whole image first, with the clear spread over the workers.
    std::memset(target, 0, kBytesPerPixel);
    const DoorWayPixel pixel = Locate(rule, at.x, at.y, leafShift);
    if (pixel.source == DoorWaySource::kBackground) {
      BlendReflection(pixel.zoomed, &kDoorWayFactor, rows, cols, step,
                      toView->data, target);
    } else {
      DrawPackedPixel(pixel, fromView->data, toView->data,
                      static_cast<size_t>(step), target);
    }
  }
}

void BlendReflection(const cv::Point2f& point, const float* opacity,
                     int32_t rows, int32_t cols, int32_t step,
                     const uint8_t* source, uint8_t* target) {
  DoorWayPixel pixel;
  if (!FindReflection(point.x, point.y, rows, cols, *opacity, &pixel)) return;
  AddReflection(source + static_cast<size_t>(step) * pixel.row +
                    static_cast<size_t>(pixel.col) * kBytesPerPixel,
                pixel.weight, target);
}

void DrawDoorWaySerial(const PackedImages& images, const DoorWayValues& values) {
  const DoorWayRule rule = RuleOf(values);
  const auto leafShift = DoubleLeafShift(values.h);
  for (int32_t y = 0; y < images.height; ++y) {
    uint8_t* row = images.OutRow(y);
    for (int32_t x = 0; x < images.width; ++x) {
      DrawPackedPixel(LocateWithReflection(rule, x, y, leafShift), images.from, images.to,
                      images.rowSize, row + static_cast<size_t>(x) * kBytesPerPixel);
    }
  }
}

}  // namespace erasefx

using namespace erasefx;

void TrDoorWayYUV(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                  const TransParams* params) {
  PlanarFrames frames;
  if (!OpenPlanar(out, from, to, &frames)) return;
  const DoorWayValues values =
      DoorWayValues::For(frames.width, frames.height, *params);
  ClearPlanar(frames);
  const DoorWayRule rule = RuleOf(values);
  const auto leafShift = DoubleLeafShift(values.h);
  for (int32_t y = 0; y < frames.height; ++y) {
    for (int32_t x = 0; x < frames.width; ++x) {
      DrawPlanarPixel(frames, LocateWithReflection(rule, x, y, leafShift), x, y);
    }
  }
}

void TrDoorWayRGB(ImageHandle out, ImageHandle from, ImageHandle to,
                  const TransParams* params) {
  PackedImages images;
  if (!OpenPacked(out, from, to, &images)) return;
  const DoorWayValues values =
      DoorWayValues::For(images.width, images.height, *params);
  const int64_t pixels = static_cast<int64_t>(images.width) * images.height;
  if (GoesParallel(pixels, kDoorWayParallelThreshold) &&
      pixels <= INT32_MAX) {
    // The loop body clears every pixel it draws.
    if (DrawInParallel<ParallelDoorWay>(images, values,
                                        static_cast<int32_t>(pixels))) {
      return;
    }
    // The loop stopped part way: the reflection adds to the present bytes,
    // so the serial path below starts again from a cleared image.
  }
  ClearPacked(images);
  DrawDoorWaySerial(images, values);
}
