// DoorWay, one pixel at a time, step by step as the transition is defined.
#include "tests/reference/references.h"

#include <cmath>

#include "tests/reference/reference_support.h"

namespace erasefx::reference {
namespace {

// Everything a pixel's decision needs that doesn't depend on the pixel, worked out once per call
// by Values. The rounding to single precision happens here, so each pixel sees the same rounded
// numbers.
struct DoorWayCall {
  double h;
  float progress;  // h in single precision, for the packed loop body
  float gap;
  float tiltWidth;
  float tilt;
  float zoom;
  int32_t halfCols;
  int32_t halfRows;
  float centerX;
  int32_t width;
  int32_t height;
};

// At h = 0.5 and width 400: gap 200, tiltWidth 80, tilt 0.2, and a zoom of 1 - 0.5 + 1.5 = 2. The
// zoom runs from 3 at h = 0, where "to" is a third of its size, down to 1 at h = 1. The duration
// must not be zero.
DoorWayCall Values(int32_t width, int32_t height, const TransParams& params) {
  DoorWayCall c;
  c.width = width;
  c.height = height;
  c.h = SmoothPosition(params) / params.duration;
  c.progress = static_cast<float>(c.h);
  c.gap = static_cast<float>(static_cast<double>(width) * c.h);
  // The single-precision 0.4 widened to double, which is slightly more than a double 0.4; using
  // the double constant could shift the rounded results.
  const double factor = static_cast<double>(0.4f);
  c.tiltWidth = static_cast<float>((c.h * factor) * static_cast<double>(width));
  c.tilt = static_cast<float>(c.h * factor);
  // Rounded to float before it is tripled, and the tripling is in float too; only the sum below is
  // in double. Another order could change the last bit, and so a truncated column.
  const float a = static_cast<float>(1.0 - c.h);
  const float aTimesThree = a * 3.0f;
  c.zoom = static_cast<float>(1.0 - static_cast<double>(a) +
                              static_cast<double>(aTimesThree));
  // Whole halves, rounded down, while centerX keeps the fraction: a width of 401 gives 200 here
  // and 200.5 there.
  c.halfCols = width >> 1;
  c.halfRows = height >> 1;
  c.centerX = static_cast<float>(static_cast<double>(width) * 0.5);
  return c;
}

// The bound is the last column itself, so with width 400 a position of 399.5 is rejected although
// it would truncate to 399.
bool InColumns(float v, int32_t width) {
  return v >= 0.0f && v <= static_cast<float>(width - 1);
}

bool InRows(float v, int32_t height) {
  return v >= 0.0f && v <= static_cast<float>(height - 1);
}

enum class Source { kBackground, kFrom, kTo, kReflection };

// The defaults already describe a background pixel. The weight w is set for reflections only.
struct Decision {
  Source source = Source::kBackground;
  int32_t col = 0;
  int32_t row = 0;
  float w = 0.0f;
};

// The per-pixel rule. `floatShift` picks the loop body's single-precision
// leaf column.
Decision Decide(const DoorWayCall& c, int32_t x, int32_t y, bool floatShift) {
  const float fx = static_cast<float>(x);
  const float fy = static_cast<float>(y);
  // 1. Door distance.
  const float d = std::fabs(fx - c.centerX) * 2.0f - c.gap;
  // 2. Leaf sample.
  float sx = -1.0f;
  // -1 fails the range tests, so a pixel inside the opening can't match step 4.
  float sy = -1.0f;
  // Positive outside the opening. With width 400 and gap 200, column 99 gives 2 and is leaf, while
  // column 100 gives 0 and is open.
  if (d > 0.0f) {
    const float w = static_cast<float>(c.width);
    // The row scale that tilts the leaf: with the numbers above it is 400 / 440 at column 0 and
    // close to 400 / 480 at the opening's edge.
    const float s = w / (w + c.tiltWidth - d * c.tilt);
    // Left pixels sample further right and right pixels further left, so the leaves move outwards:
    // at h = 0.5 and width 400, column 99 shows source column 199. The centre column counts as
    // left.
    const int32_t e = x > c.halfCols ? -c.halfCols : c.halfCols;
    if (floatShift) {
      sx = static_cast<float>(e) * c.progress + fx;
    } else {
      sx = static_cast<float>(static_cast<double>(e) * c.h + static_cast<double>(x));
    }
    const float halfRows = static_cast<float>(c.halfRows);
    sy = (fy - halfRows * s) * s + halfRows * s;
  }
  // 3. Zoomed "to" position.
  const float mX =
      static_cast<float>(x - c.halfCols) * c.zoom + static_cast<float>(c.halfCols);
  const float mY =
      static_cast<float>(y - c.halfRows) * c.zoom + static_cast<float>(c.halfRows);
  // The first match wins, in the order leaf, "to", reflection. A leaf pixel whose sample misses
  // the picture falls through to the later tests.
  Decision out;
  // 4. A leaf pixel.
  if (InColumns(sx, c.width) && InRows(sy, c.height)) {
    out.source = Source::kFrom;
    out.col = Trunc(static_cast<double>(sx));
    out.row = Trunc(static_cast<double>(sy));
    return out;
  }
  // 5. The "to" picture.
  if (InColumns(mX, c.width) && InRows(mY, c.height)) {
    out.source = Source::kTo;
    out.col = Trunc(static_cast<double>(mX));
    out.row = Trunc(static_cast<double>(mY));
    return out;
  }
  // 6. The reflection.
  const float rY = static_cast<float>(static_cast<double>(mY) * -1.2 -
                                      static_cast<double>(c.height) * 0.02);
  // Rows before the picture's row 0 are mirrored back into it, stretched by 1.2 after a gap of 2%
  // of the height: at height 300, mY = -10 gives 12 - 6 = row 6.
  if (InColumns(mX, c.width) && InRows(rY, c.height)) {
    const float t = rY / static_cast<float>(c.height);
    // Fades with distance from row 0: rY = 150 of 300 gives 0.5, and so a weight of 0.2.
    const float fade = static_cast<float>(1.0 - static_cast<double>(t) +
                                          static_cast<double>(t) * 0.0);
    out.source = Source::kReflection;
    out.col = Trunc(static_cast<double>(mX));
    out.row = Trunc(static_cast<double>(rY));
    out.w = fade * 0.4f;
    return out;
  }
  // 7. Background.
  return out;
}

// Adds the weighted source to what is there. The weight is at most 0.4, so at most 102 is added.
uint8_t Reflected(uint8_t source, float w, uint8_t current) {
  return static_cast<uint8_t>(Trunc(static_cast<double>(
      static_cast<float>(source) * w + static_cast<float>(current))));
}

// The planar reflection's chroma: the source's difference from neutral,
// weighted, on neutral: trunc((C - 128) * w + 128), written over the block.
uint8_t ReflectedChroma(uint8_t source, float w) {
  // A source of 200 at weight 0.2 gives 72 * 0.2 + 128 = 142.4, stored as 142.
  return static_cast<uint8_t>(Trunc(static_cast<double>(
      static_cast<float>(static_cast<int32_t>(source) - 128) * w + 128.0f)));
}

}  // namespace

void ReferenceDoorWayPlanar(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                            const TransParams* params) {
  const PlanarCall call = OpenPlanarCall(out, from, to);
  const DoorWayCall c = Values(call.width, call.height, *params);
  // Has to come before the loop: background pixels are skipped and keep the cleared value, and
  // Reflected adds to it.
  ClearPlanarCall(call);
  for (int32_t y = 0; y < call.height; ++y) {
    for (int32_t x = 0; x < call.width; ++x) {
      const Decision d = Decide(c, x, y, false);
      if (d.source == Source::kBackground) continue;
      const PlanarView& src = d.source == Source::kFrom ? call.from : call.to;
      if (d.source == Source::kReflection) {
        call.out.Y(x, y) = Reflected(src.Y(d.col, d.row), d.w, call.out.Y(x, y));
        // Several luma pixels share a chroma sample, and the last one drawn decides it. It is
        // overwritten, not added to, so the repeats don't pile up.
        call.out.U(x, y) = ReflectedChroma(src.U(d.col, d.row), d.w);
        call.out.V(x, y) = ReflectedChroma(src.V(d.col, d.row), d.w);
      } else {
        call.out.Y(x, y) = src.Y(d.col, d.row);
        call.out.U(x, y) = src.U(d.col, d.row);
        call.out.V(x, y) = src.V(d.col, d.row);
      }
    }
  }
}

void ReferenceDoorWayPacked(ImageHandle out, ImageHandle from, ImageHandle to,
                            const TransParams* params) {
  const PackedCall call = OpenPackedCall(out, from, to);
  const DoorWayCall c = Values(call.width, call.height, *params);
  ClearPackedCall(call);
  // Above 10000 pixels the loop body draws, with its float leaf column.
  const bool loopBody =
      static_cast<int64_t>(call.width) * static_cast<int64_t>(call.height) > 10000;
  for (int32_t y = 0; y < call.height; ++y) {
    for (int32_t x = 0; x < call.width; ++x) {
      // An image of 100 x 100 is exactly at the limit and still takes the double-precision column;
      // 101 x 100 takes the float one.
      const Decision d = Decide(c, x, y, loopBody);
      uint8_t* target = call.out.Pixel(x, y);
      if (d.source == Source::kBackground) continue;
      const PackedView& src = d.source == Source::kFrom ? call.from : call.to;
      const uint8_t* source = src.Pixel(d.col, d.row);
      for (int32_t k = 0; k < 4; ++k) {
        // All four bytes follow the same rule, the fourth included.
        target[k] = d.source == Source::kReflection
                        ? Reflected(source[k], d.w, target[k])
                        : source[k];
      }
    }
  }
}

}  // namespace erasefx::reference
