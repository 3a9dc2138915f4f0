/*
 * Supplies the steps the references share: conversion to integers, easing curves, byte blends, a
 * random generator and views of a call's images. The Open functions put all three images under the
 * output's size and row steps; the views hold bare pointers, so writes through them land in the
 * caller's buffers. The Clear functions work on such an opened call.
 */
#include "tests/reference/reference_support.h"

#include <cmath>
#include <cstring>

namespace erasefx::reference {

int32_t Trunc(double v) {
  // NaN fails both comparisons below and would otherwise reach the cast, which is undefined for
  // it.
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(v);
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

double LinearFraction(const TransParams& params) {
  return params.position / params.duration;
}

double EasedPosition(const TransParams& params) {
  const double twoPi = 6.283185307179586;
  const double p = params.position;
  const double d = params.duration;
  const double s = std::sin(p * twoPi / d);
  // With d = 4 and p = 1 the sine is 1, a is about 0.363 and the result about 0.093.
  const double a = p - s * d / twoPi;
  return (d * 3 * a * a - a * 2 * a * a) / (d * d);
}

double SmoothPosition(const TransParams& params) {
  const double p = params.position;
  const double d = params.duration;
  return (d * 3 * p * p - p * 2 * p * p) / (d * d);
}

int32_t BlendDiv255(int32_t a, int32_t b, int32_t w) {
  return a * w / 255 + b * (255 - w) / 255;
}

int32_t BlendShift8(int32_t a, int32_t b, int32_t w) {
  return ((a * w) >> 8) + ((b * (255 - w)) >> 8);
}

// Truncates once, not per product: 255 and 255 at w = 128 give 254 here, but 127 + 126 = 253 in
// BlendShift8.
int32_t BlendSummedShift8(int32_t a, int32_t b, int32_t w) {
  return (a * w + b * (255 - w)) >> 8;
}

PlanarCall OpenPlanarCall(YuvFrame* out, const YuvFrame* from, const YuvFrame* to) {
  // The inputs must be laid out like `out`, whose strides they get; V steps by the U stride.
  const auto view = [out](const YuvFrame* f) {
    return PlanarView{f->planeY, f->planeU, f->planeV, out->strideY, out->strideU};
  };
  return PlanarCall{out->width, out->height, view(out), view(from), view(to)};
}

void ClearPlanarCall(const PlanarCall& call) {
  const size_t chromaRows = static_cast<size_t>((call.height + 1) / 2);
  std::memset(call.out.y, 16,
              static_cast<size_t>(call.out.strideY) *
                  static_cast<size_t>(call.height));
  std::memset(call.out.u, 128, static_cast<size_t>(call.out.strideU) * chromaRows);
  std::memset(call.out.v, 128, static_cast<size_t>(call.out.strideU) * chromaRows);
}

PackedCall OpenPackedCall(ImageHandle out, ImageHandle from, ImageHandle to) {
  const int32_t width = ImageGetWidth(out);
  const int32_t height = ImageGetHeight(out);
  const size_t rowSize = 4 * static_cast<size_t>(width);
  return PackedCall{width, height, PackedView{ImageGetBits(out), rowSize},
                    PackedView{ImageGetBits(from), rowSize},
                    PackedView{ImageGetBits(to), rowSize}};
}

void ClearPackedCall(const PackedCall& call) {
  std::memset(call.out.bits, 0, call.out.rowSize * static_cast<size_t>(call.height));
}

int32_t RuntimeGenerator::Next() {
  // Unsigned arithmetic wraps modulo 2^32. State 1 becomes 2745024, which yields 41.
  state = state * 214013u + 2531011u;
  return static_cast<int32_t>((state >> 16) & 0x7FFFu);
}

}  // namespace erasefx::reference
