// Test frames on guarded memory: planar YUV 4:2:0 frames with any strides and
// packed images of 4-byte pixels (bottom row first) opened through our image
// library, plus the parameter record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interface/records.h"
#include "tests/support/guarded_buffer.h"

namespace erasefx::testing {

TransParams MakeParams(double position, double duration);

class PlanarBuffer {
 public:
  // Strides of 0 mean the minimum: width for Y, (width + 1) / 2 for U, and
  // the U stride for V.
  PlanarBuffer(int32_t width, int32_t height, int32_t strideY = 0,
               int32_t strideU = 0, int32_t strideV = 0);
  PlanarBuffer(const PlanarBuffer&) = delete;
  PlanarBuffer& operator=(const PlanarBuffer&) = delete;

  YuvFrame* frame() { return &frame_; }
  const YuvFrame* frame() const { return &frame_; }
  int32_t width() const { return frame_.width; }
  int32_t height() const { return frame_.height; }
  int32_t chromaWidth() const { return (frame_.width + 1) / 2; }
  int32_t chromaHeight() const { return (frame_.height + 1) / 2; }

  uint8_t& Y(int32_t x, int32_t y) { return y_.data()[frame_.strideY * y + x]; }
  uint8_t& U(int32_t cx, int32_t cy) { return u_.data()[frame_.strideU * cy + cx]; }
  uint8_t& V(int32_t cx, int32_t cy) { return v_.data()[frame_.strideV * cy + cx]; }
  uint8_t Y(int32_t x, int32_t y) const { return y_.data()[frame_.strideY * y + x]; }
  uint8_t U(int32_t cx, int32_t cy) const {
    return u_.data()[frame_.strideU * cy + cx];
  }
  uint8_t V(int32_t cx, int32_t cy) const {
    return v_.data()[frame_.strideV * cy + cx];
  }

  // Every byte of every plane (padding too) set to one value.
  void Fill(uint8_t y, uint8_t u, uint8_t v);
  // A reproducible pattern that differs between planes, rows and columns,
  // so a sample taken from the wrong place shows.
  void FillPattern(uint32_t seed);
  // The used samples of the planes, in plane order, for comparisons.
  std::vector<uint8_t> UsedSamples() const;
  // Every byte of the three planes, padding included.
  std::vector<uint8_t> AllBytes() const;
  bool GuardsIntact() const;

 private:
  GuardedBuffer y_, u_, v_;
  YuvFrame frame_{};
};

class PackedBuffer {
 public:
  // An image of width x height pixels with the stride our image library
  // reports (0 means 4 x width). Rows lie 4 x width bytes apart, or the
  // reported stride apart when that is larger, so a reported stride is
  // always backed by memory.
  PackedBuffer(int32_t width, int32_t height, int32_t reportedStride = 0);
  ~PackedBuffer();
  PackedBuffer(const PackedBuffer&) = delete;
  PackedBuffer& operator=(const PackedBuffer&) = delete;

  ImageHandle handle() const { return handle_; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  size_t rowBytes() const { return pitch_; }

  uint8_t* bits() { return bits_.data(); }
  const uint8_t* bits() const { return bits_.data(); }
  // Pixel x of memory row r (row 0 is the bottom of the picture).
  uint8_t* AtMemory(int32_t x, int32_t memoryRow);
  const uint8_t* AtMemory(int32_t x, int32_t memoryRow) const;
  // Pixel x of picture row y (row 0 is the top of the picture).
  uint8_t* AtPicture(int32_t x, int32_t pictureRow) {
    return AtMemory(x, height_ - 1 - pictureRow);
  }
  const uint8_t* AtPicture(int32_t x, int32_t pictureRow) const {
    return AtMemory(x, height_ - 1 - pictureRow);
  }

  void Fill(uint8_t value);
  void FillPattern(uint32_t seed);
  std::vector<uint8_t> Bytes() const;
  bool GuardsIntact() const { return bits_.GuardsIntact(); }

 private:
  int32_t width_;
  int32_t height_;
  size_t pitch_;
  GuardedBuffer bits_;
  ImageHandle handle_;
};

}  // namespace erasefx::testing
