// The command's pictures in the module: RGBA pictures (the layout of a
// canvas's ImageData, top row first) converted as `erasefx render` converts
// the pictures it reads, BT.601 limited range both ways, and one frame drawn
// by either renderer of a record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plugin/trans_info.h"

namespace erasefx::wasm {

// Y plane of width x height bytes, then U and V planes of
// ((width + 1) / 2) x ((height + 1) / 2) bytes each, with no gaps.
struct Yuv420 {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> bytes;

  Yuv420(int32_t w, int32_t h);
  int32_t chromaWidth() const { return (width + 1) / 2; }
  int32_t chromaHeight() const { return (height + 1) / 2; }
  size_t lumaBytes() const {
    return static_cast<size_t>(width) * static_cast<size_t>(height);
  }
  size_t chromaBytes() const {
    return static_cast<size_t>(chromaWidth()) * static_cast<size_t>(chromaHeight());
  }
  uint8_t* y() { return bytes.data(); }
  uint8_t* u() { return y() + lumaBytes(); }
  uint8_t* v() { return u() + chromaBytes(); }
  const uint8_t* y() const { return bytes.data(); }
  const uint8_t* u() const { return y() + lumaBytes(); }
  const uint8_t* v() const { return u() + chromaBytes(); }
};

// An RGBA picture's colour (alpha is ignored) in BT.601, limited range (Y 16
// to 235, U and V 16 to 240), 4:2:0. A picture of odd size is converted as
// if its last column and row were repeated, then cropped.
Yuv420 RgbaToYuv(const uint8_t* rgba, int32_t width, int32_t height);

// Back to RGBA, alpha 255.
void YuvToRgba(const Yuv420& yuv, uint8_t* rgba);

// One frame of `record` at `position` of `duration` on two RGBA pictures of
// width x height, into `out` (RGBA, alpha 255): planar or packed, as the
// command draws a frame of two pictures.
void RenderRgba(const TransInfo& record, bool planar, uint8_t* out,
                const uint8_t* from, const uint8_t* to, int32_t width,
                int32_t height, double position, double duration);

}  // namespace erasefx::wasm
