/*
 * Draws one transition frame from two top-down RGBA pictures: they are converted to the layout a
 * renderer takes, the record's entry is called, and the result is converted back. The planar path
 * goes through limited-range 4:2:0 planes, the packed path through B, G, R, A rows stored bottom
 * first. Both paths work on temporary buffers and write the caller's output only after the
 * renderer has returned, so that output may share memory with an input. Each temporary buffer has
 * to outlive the frame or handle that points into it.
 */
#include "wasm/picture.h"

#include <algorithm>
#include <cstring>

#include "host/records.h"
#include "tarn_image.h"

namespace erasefx::wasm {

namespace {

// BT.601 limited range in 20-bit fixed point, the command's weights.
constexpr int kShift = 20;
// Half of one output step, added before the shift so that the result rounds to nearest instead of
// down.
constexpr int kHalf = 1 << (kShift - 1);
constexpr int kYr = 269484, kYg = 528482, kYb = 102760;
// The three U weights add up to 1, as do the three V weights, so a grey pixel of any level gives
// exactly 128. Changing one weight alone would tint greys.
constexpr int kUr = -155188, kUg = -305135, kUb = 460324;
constexpr int kVr = 460324, kVg = -385875, kVb = -74448;
constexpr int kLuma = 1220542;  // 255 / 219
constexpr int kRv = 1673527, kGv = -852492, kGu = -409993, kBu = 2116026;

// Decoding can leave the byte range: Y 235 with V 240 gives red 434, which a bare cast would wrap
// to 178. Negative sums become 0.
uint8_t Clamp255(int value) {
  return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

constexpr size_t kRgba = 4;

const uint8_t* PixelOf(const uint8_t* rgba, int32_t width, int32_t x, int32_t y) {
  return rgba + (static_cast<size_t>(y) * static_cast<size_t>(width) +
                 static_cast<size_t>(x)) *
                    kRgba;
}

uint8_t LumaOf(const uint8_t* pixel) {
  const int r = pixel[0], g = pixel[1], b = pixel[2];
  // White sums to about 235.5 steps and shifts down to 235; black gives 16. The largest sum is
  // below 2^28, so int is wide enough.
  return Clamp255((kYr * r + kYg * g + kYb * b + (16 << kShift) + kHalf) >> kShift);
}

}  // namespace

Yuv420::Yuv420(int32_t w, int32_t h) : width(w), height(h) {
  // The sizes derive from width and height, which are already set here: 5 x 3 takes 15 + 2 x 6 =
  // 27 bytes. The zero fill is not black, since Y = U = V = 0 decodes to (0, 154, 0); black is 16,
  // 128, 128.
  bytes.assign(lumaBytes() + 2 * chromaBytes(), 0);
}

Yuv420 RgbaToYuv(const uint8_t* rgba, int32_t width, int32_t height) {
  Yuv420 yuv(width, height);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* luma = yuv.y() + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int32_t x = 0; x < width; ++x) luma[x] = LumaOf(PixelOf(rgba, width, x, y));
  }
  // Each chroma sample from the top-left pixel of its 2 x 2 block.
  const int32_t chromaWidth = yuv.chromaWidth();
  for (int32_t cy = 0; cy < yuv.chromaHeight(); ++cy) {
    for (int32_t cx = 0; cx < chromaWidth; ++cx) {
      // Stays inside pictures of odd size: width 5 has 3 chroma columns, and the last one reads
      // pixel column 4.
      const uint8_t* pixel = PixelOf(rgba, width, 2 * cx, 2 * cy);
      const int r = pixel[0], g = pixel[1], b = pixel[2];
      const size_t at = static_cast<size_t>(cy) * static_cast<size_t>(chromaWidth) +
                        static_cast<size_t>(cx);
      yuv.u()[at] = Clamp255(
          (kUr * r + kUg * g + kUb * b + (128 << kShift) + kHalf) >> kShift);
      yuv.v()[at] = Clamp255(
          (kVr * r + kVg * g + kVb * b + (128 << kShift) + kHalf) >> kShift);
    }
  }
  return yuv;
}

void YuvToRgba(const Yuv420& yuv, uint8_t* rgba) {
  const int32_t chromaWidth = yuv.chromaWidth();
  for (int32_t y = 0; y < yuv.height; ++y) {
    const uint8_t* luma =
        yuv.y() + static_cast<size_t>(y) * static_cast<size_t>(yuv.width);
    const size_t chromaRow =
        static_cast<size_t>(y / 2) * static_cast<size_t>(chromaWidth);
    for (int32_t x = 0; x < yuv.width; ++x) {
      // Luma below 16 counts as black, so it can't darken the colour terms added later.
      const int l = std::max(0, luma[x] - 16) * kLuma;
      // The up to four pixels of a 2 x 2 block share one chroma sample, with no interpolation
      // between blocks.
      const int u = yuv.u()[chromaRow + static_cast<size_t>(x / 2)] - 128;
      const int v = yuv.v()[chromaRow + static_cast<size_t>(x / 2)] - 128;
      uint8_t* pixel =
          rgba + (static_cast<size_t>(y) * static_cast<size_t>(yuv.width) +
                  static_cast<size_t>(x)) *
                     kRgba;
      pixel[0] = Clamp255((l + kHalf + kRv * v) >> kShift);
      pixel[1] = Clamp255((l + kHalf + kGv * v + kGu * u) >> kShift);
      pixel[2] = Clamp255((l + kHalf + kBu * u) >> kShift);
      pixel[3] = 255;
    }
  }
}

namespace {

// The frame borrows pointers into yuv.bytes, so yuv must stay alive and its vector must not be
// resized while the frame is in use. Strides equal the plane widths because rows have no padding.
YuvFrame FrameOver(Yuv420& yuv) {
  YuvFrame frame{};
  frame.planeY = yuv.y();
  frame.planeU = yuv.u();
  frame.planeV = yuv.v();
  frame.width = yuv.width;
  frame.height = yuv.height;
  frame.strideY = yuv.width;
  frame.strideU = yuv.chromaWidth();
  frame.strideV = yuv.chromaWidth();
  return frame;
}

// 4-byte pixels B, G, R, A (alpha 255), bottom row first, as the command
// hands its packed renderers a picture.
std::vector<uint8_t> PackedOf(const uint8_t* rgba, int32_t width, int32_t height) {
  std::vector<uint8_t> packed(static_cast<size_t>(width) *
                              static_cast<size_t>(height) * kRgba);
  for (int32_t y = 0; y < height; ++y) {
    // Picture row 0 lands in the last memory row; with height 3, rows 0, 1, 2 go to 2, 1, 0.
    uint8_t* row = packed.data() + static_cast<size_t>(height - 1 - y) *
                                       static_cast<size_t>(width) * kRgba;
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* pixel = PixelOf(rgba, width, x, y);
      row[kRgba * x + 0] = pixel[2];
      row[kRgba * x + 1] = pixel[1];
      row[kRgba * x + 2] = pixel[0];
      row[kRgba * x + 3] = 255;
    }
  }
  return packed;
}

// The packed output upright as RGBA; its fourth bytes are dropped, as the
// command's pictures have no alpha.
void UprightRgba(const std::vector<uint8_t>& packed, int32_t width, int32_t height,
                 uint8_t* rgba) {
  for (int32_t y = 0; y < height; ++y) {
    // The same row mapping as in PackedOf, which is its own inverse; the two must change together.
    const uint8_t* row = packed.data() + static_cast<size_t>(height - 1 - y) *
                                             static_cast<size_t>(width) * kRgba;
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* pixel = rgba + (static_cast<size_t>(y) * static_cast<size_t>(width) +
                               static_cast<size_t>(x)) *
                                  kRgba;
      pixel[0] = row[kRgba * x + 2];
      pixel[1] = row[kRgba * x + 1];
      pixel[2] = row[kRgba * x + 0];
      pixel[3] = 255;
    }
  }
}

}  // namespace

void RenderRgba(const TransInfo& record, bool planar, uint8_t* out,
                const uint8_t* from, const uint8_t* to, int32_t width,
                int32_t height, double position, double duration) {
  TransParams params{};
  params.duration = duration;
  params.position = position;
  if (planar) {
    Yuv420 fromYuv = RgbaToYuv(from, width, height);
    Yuv420 toYuv = RgbaToYuv(to, width, height);
    Yuv420 outYuv(width, height);
    YuvFrame outFrame = FrameOver(outYuv);
    const YuvFrame fromFrame = FrameOver(fromYuv);
    const YuvFrame toFrame = FrameOver(toYuv);
    record.yuvEntry(&outFrame, &fromFrame, &toFrame, &params);
    YuvToRgba(outYuv, out);
    return;
  }
  std::vector<uint8_t> fromBits = PackedOf(from, width, height);
  std::vector<uint8_t> toBits = PackedOf(to, width, height);
  // Zeroed, so pixels the renderer leaves unwritten come out black.
  std::vector<uint8_t> outBits(fromBits.size(), 0);
  ImageHandle outImage = ImageWrap(width, height, outBits.data(), 0);
  ImageHandle fromImage = ImageWrap(width, height, fromBits.data(), 0);
  ImageHandle toImage = ImageWrap(width, height, toBits.data(), 0);
  record.rgbEntry(outImage, fromImage, toImage, &params);
  ImageFree(outImage);
  ImageFree(fromImage);
  ImageFree(toImage);
  // outBits is read after its handle is freed: the vector owns the pixels, the handle only refers
  // to them.
  UprightRgba(outBits, width, height, out);
}

}  // namespace erasefx::wasm
