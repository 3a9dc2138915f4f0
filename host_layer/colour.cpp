#include "host_layer/colour.h"

#include <algorithm>
#include <cstring>

namespace erasefx::hosting {

size_t Yuv420::ByteCount(int width, int height) {
  const size_t chroma = size_t((width + 1) / 2) * size_t((height + 1) / 2);
  return size_t(width) * size_t(height) + 2 * chroma;
}

Yuv420 Yuv420::Blank(int width, int height) {
  Yuv420 frame;
  frame.width = width;
  frame.height = height;
  frame.bytes.assign(ByteCount(width, height), 0);
  return frame;
}

YuvFrame PlanarRecord(uint8_t* y, uint8_t* u, uint8_t* v, int width, int height,
                      int strideY, int strideU, int strideV) {
  YuvFrame record{};
  record.planeY = y;
  record.planeU = u;
  record.planeV = v;
  record.width = width;
  record.height = height;
  record.strideY = strideY;
  record.strideU = strideU;
  record.strideV = strideV;
  return record;
}

YuvFrame PlanarRecord(Yuv420& frame) {
  return PlanarRecord(frame.y(), frame.u(), frame.v(), frame.width, frame.height,
                      frame.width, frame.chromaWidth(), frame.chromaWidth());
}

YuvFrame PlanarRecord(const Yuv420& frame) {
  return PlanarRecord(const_cast<Yuv420&>(frame));
}

namespace {

// Fixed-point weights of one matrix in one range, scaled by 2^shift: luma
// from a colour, chroma from a 2 x 2 block's summed colour, and back.
struct Weights {
  int shift;
  int lumaOffset;  // 16 in limited range, 0 in full
  int yr, yg, yb;
  int ur, ug, ub;
  int vr, vg, vb;
  int luma;  // the Y code's scale back to 0..255
  int rv, gu, gv, bu;
  bool lumaFloor;  // Y codes under the offset decode as the offset
};

// BT.601, limited: the 20-bit weights of the common I420 conversion, whose
// decoder takes Y codes under 16 as 16.
constexpr Weights kBt601Limited{20,      16,      269484,  528482,  102760, -155188,
                                -305135, 460324,  460324,  -385875, -74448, 1220542,
                                1673527, -409993, -852492, 2116026, true};
// BT.709, limited: luma scaled to 16..235, chroma to 16..240.
constexpr Weights kBt709Limited{16,     16,     11966,  40254,  4064,  -6596,
                                -22189, 28785,  28784,  -26145, -2639, 76309,
                                117489, -13975, -34925, 138438, false};
// Full range: every code 0..255, the luma weights summing to exactly 1.
constexpr Weights kBt709Full{16,     0,      13933,  46871,  4732,  -7509,
                             -25259, 32768,  32768,  -29763, -3005, 65536,
                             103206, -12276, -30679, 121609, false};
constexpr Weights kBt601Full{16,     0,      19595,  38470,  7471,  -11058,
                             -21710, 32768,  32768,  -27439, -5329, 65536,
                             91881,  -22553, -46802, 116130, false};

const Weights& WeightsOf(ColourMatrix matrix, ColourRange range) {
  const bool hd = matrix == ColourMatrix::kBt709;
  if (range == ColourRange::kFull) return hd ? kBt709Full : kBt601Full;
  return hd ? kBt709Limited : kBt601Limited;
}

uint8_t Clamp255(int value) {
  return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

const uint8_t* RowOf(const PixelRows& picture, int row) {
  return picture.data + size_t(row) * picture.step;
}

uint8_t* RowOf(const MutablePixelRows& picture, int row) {
  return picture.data + size_t(row) * picture.step;
}

void LumaRow(const uint8_t* pixels, const PixelLayout& layout, int width,
             const Weights& w, uint8_t* luma) {
  const int offset = (w.lumaOffset << w.shift) + (1 << (w.shift - 1));
  for (int x = 0; x < width; ++x, pixels += layout.bytes)
    luma[x] = Clamp255((w.yr * pixels[layout.red] + w.yg * pixels[layout.green] +
                        w.yb * pixels[layout.blue] + offset) >>
                       w.shift);
}

// The one chroma rule: each sample from the sum of its 2 x 2 block's
// colours, divided by 4 in the same shift as the weights' scale.
void ChromaRow(const uint8_t* top, const uint8_t* bottom, const PixelLayout& layout,
               int width, const Weights& w, uint8_t* u, uint8_t* v) {
  const int shift = w.shift + 2;
  const int offset = (128 << shift) + (1 << (shift - 1));
  const int chromaWidth = (width + 1) / 2;
  for (int cx = 0; cx < chromaWidth; ++cx) {
    const size_t left = size_t(2 * cx) * size_t(layout.bytes);
    const size_t right =
        size_t(std::min(2 * cx + 1, width - 1)) * size_t(layout.bytes);
    const auto sum = [&](int channel) {
      return top[left + channel] + top[right + channel] + bottom[left + channel] +
             bottom[right + channel];
    };
    const int r = sum(layout.red), g = sum(layout.green), b = sum(layout.blue);
    u[cx] = Clamp255((w.ur * r + w.ug * g + w.ub * b + offset) >> shift);
    v[cx] = Clamp255((w.vr * r + w.vg * g + w.vb * b + offset) >> shift);
  }
}

void PixelRow(const uint8_t* luma, const uint8_t* u, const uint8_t* v, int width,
              const Weights& w, const PixelLayout& layout, uint8_t* pixels) {
  const int half = 1 << (w.shift - 1);
  for (int x = 0; x < width; ++x, pixels += layout.bytes) {
    const int code = luma[x] - w.lumaOffset;
    const int l = (w.lumaFloor ? std::max(0, code) : code) * w.luma + half;
    const int cu = u[x / 2] - 128, cv = v[x / 2] - 128;
    pixels[layout.blue] = Clamp255((l + w.bu * cu) >> w.shift);
    pixels[layout.green] = Clamp255((l + w.gu * cu + w.gv * cv) >> w.shift);
    pixels[layout.red] = Clamp255((l + w.rv * cv) >> w.shift);
    if (layout.fourth >= 0) pixels[layout.fourth] = 255;
  }
}

}  // namespace

void ToPlanarBand(const PixelRows& picture, const YuvFrame& frame,
                  ColourMatrix matrix, ColourRange range, int firstChromaRow,
                  int endChromaRow) {
  const Weights& w = WeightsOf(matrix, range);
  for (int cy = firstChromaRow; cy < endChromaRow; ++cy) {
    const int topRow = 2 * cy, bottomRow = std::min(2 * cy + 1, picture.height - 1);
    for (int row = topRow; row < std::min(topRow + 2, picture.height); ++row)
      LumaRow(RowOf(picture, row), picture.layout, picture.width, w,
              frame.planeY + size_t(row) * size_t(frame.strideY));
    ChromaRow(RowOf(picture, topRow), RowOf(picture, bottomRow), picture.layout,
              picture.width, w, frame.planeU + size_t(cy) * size_t(frame.strideU),
              frame.planeV + size_t(cy) * size_t(frame.strideV));
  }
}

void ToPlanar(const PixelRows& picture, const YuvFrame& frame, ColourMatrix matrix,
              ColourRange range) {
  ToPlanarBand(picture, frame, matrix, range, 0, (picture.height + 1) / 2);
}

Yuv420 ToYuv420(const PixelRows& picture, ColourMatrix matrix, ColourRange range) {
  Yuv420 frame = Yuv420::Blank(picture.width, picture.height);
  ToPlanar(picture, PlanarRecord(frame), matrix, range);
  return frame;
}

void FromPlanarBand(const YuvFrame& frame, const MutablePixelRows& picture,
                    ColourMatrix matrix, ColourRange range, int firstRow,
                    int endRow) {
  const Weights& w = WeightsOf(matrix, range);
  for (int row = firstRow; row < endRow; ++row)
    PixelRow(frame.planeY + size_t(row) * size_t(frame.strideY),
             frame.planeU + size_t(row / 2) * size_t(frame.strideU),
             frame.planeV + size_t(row / 2) * size_t(frame.strideV), picture.width,
             w, picture.layout, RowOf(picture, row));
}

void FromPlanar(const YuvFrame& frame, const MutablePixelRows& picture,
                ColourMatrix matrix, ColourRange range) {
  FromPlanarBand(frame, picture, matrix, range, 0, picture.height);
}

void ToPackedBand(const PixelRows& picture, uint8_t* packed, size_t packedStep,
                  int firstRow, int endRow) {
  const PixelLayout& layout = picture.layout;
  for (int row = firstRow; row < endRow; ++row) {
    const uint8_t* pixels = RowOf(picture, row);
    uint8_t* target = packed + size_t(picture.height - 1 - row) * packedStep;
    if (layout.bytes == 4 && layout.blue == 0 && layout.green == 1 &&
        layout.red == 2) {
      std::memcpy(target, pixels, PackedRowBytes(picture.width));
      for (int x = 0; x < picture.width; ++x) target[4 * x + 3] = 255;
      continue;
    }
    for (int x = 0; x < picture.width; ++x, pixels += layout.bytes, target += 4) {
      target[0] = pixels[layout.blue];
      target[1] = pixels[layout.green];
      target[2] = pixels[layout.red];
      target[3] = 255;
    }
  }
}

void ToPacked(const PixelRows& picture, uint8_t* packed, size_t packedStep) {
  ToPackedBand(picture, packed, packedStep, 0, picture.height);
}

void FromPackedBand(const uint8_t* packed, size_t packedStep,
                    const MutablePixelRows& picture, int firstRow, int endRow) {
  const PixelLayout& layout = picture.layout;
  for (int row = firstRow; row < endRow; ++row) {
    const uint8_t* source = packed + size_t(picture.height - 1 - row) * packedStep;
    uint8_t* pixels = RowOf(picture, row);
    for (int x = 0; x < picture.width; ++x, pixels += layout.bytes, source += 4) {
      pixels[layout.blue] = source[0];
      pixels[layout.green] = source[1];
      pixels[layout.red] = source[2];
      if (layout.fourth >= 0) pixels[layout.fourth] = 255;
    }
  }
}

void FromPacked(const uint8_t* packed, size_t packedStep,
                const MutablePixelRows& picture) {
  FromPackedBand(packed, packedStep, picture, 0, picture.height);
}

void MakeOpaque(const MutablePixelRows& picture) {
  if (picture.layout.fourth < 0) return;
  for (int row = 0; row < picture.height; ++row) {
    uint8_t* pixels = RowOf(picture, row) + picture.layout.fourth;
    for (int x = 0; x < picture.width; ++x) pixels[size_t(x) * 4] = 255;
  }
}

}  // namespace erasefx::hosting
