// What every plain reference shares: the host records read sample by sample,
// the progress curves and the conversion to integers, written out step by
// step. The references use nothing of the plug-in's own code, so a fault in
// a shared helper of the plug-in cannot hide in both.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interface/image_proc.h"
#include "interface/records.h"

namespace erasefx::reference {

// v converted to a signed 32-bit integer with truncation toward zero. Values
// beyond the int32 range saturate and NaN gives 0, so that a reference is
// defined for every input, like the renderers.
int32_t Trunc(double v);

int32_t Clamp(int32_t v, int32_t lo, int32_t hi);

// p / d.
double LinearFraction(const TransParams& params);
// The eased time: divided by d it is the eased fraction.
double EasedPosition(const TransParams& params);
// (3 d p^2 - 2 p^3) / d^2, in that order of operations.
double SmoothPosition(const TransParams& params);

// The three blend rules of two bytes; A has weight w.
int32_t BlendDiv255(int32_t a, int32_t b, int32_t w);
int32_t BlendShift8(int32_t a, int32_t b, int32_t w);
int32_t BlendSummedShift8(int32_t a, int32_t b, int32_t w);

// A planar frame addressed with the output's geometry and strides.
struct PlanarView {
  uint8_t* y;
  uint8_t* u;
  uint8_t* v;
  int32_t strideY;
  int32_t strideU;

  uint8_t& Y(int32_t x, int32_t row) const {
    return y[static_cast<ptrdiff_t>(strideY) * row + x];
  }
  // The chroma samples that cover pixel (x, row).
  uint8_t& U(int32_t x, int32_t row) const {
    return u[static_cast<ptrdiff_t>(strideU) * (row / 2) + x / 2];
  }
  uint8_t& V(int32_t x, int32_t row) const {
    return v[static_cast<ptrdiff_t>(strideU) * (row / 2) + x / 2];
  }
};

struct PlanarCall {
  int32_t width;
  int32_t height;
  PlanarView out;
  PlanarView from;
  PlanarView to;
};

PlanarCall OpenPlanarCall(YuvFrame* out, const YuvFrame* from, const YuvFrame* to);

// Y 16 over strideY x height bytes, U and V 128 over strideU x chroma rows.
void ClearPlanarCall(const PlanarCall& call);

// A packed image addressed by memory rows of `rowSize` bytes.
struct PackedView {
  uint8_t* bits;
  size_t rowSize;

  uint8_t* Pixel(int32_t x, int32_t memoryRow) const {
    return bits + rowSize * static_cast<size_t>(memoryRow) +
           4 * static_cast<size_t>(x);
  }
};

struct PackedCall {
  int32_t width;
  int32_t height;
  PackedView out;
  PackedView from;
  PackedView to;

  // Picture row y (top first) lies in memory row height - 1 - y.
  int32_t MemoryRow(int32_t pictureRow) const { return height - 1 - pictureRow; }
};

// All three images with the output's width, height and row size 4 x width.
PackedCall OpenPackedCall(ImageHandle out, ImageHandle from, ImageHandle to);

// 0 in every byte of row size x height.
void ClearPackedCall(const PackedCall& call);

// One step of the runtime's pseudo-random generator, from a state the
// caller keeps: the classic linear congruential rule, values 0 to 32767.
// A thread's generator starts from state 1.
struct RuntimeGenerator {
  uint32_t state = 1;
  int32_t Next();
};

}  // namespace erasefx::reference
