#include "host_layer/colour.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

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
  return static_cast<uint8_t>(std::min(std::max(value, 0), 255));
}

const uint8_t* RowOf(const PixelRows& picture, int row) {
  return picture.data + size_t(row) * picture.step;
}

uint8_t* RowOf(const MutablePixelRows& picture, int row) {
  return picture.data + size_t(row) * picture.step;
}

// The row loops below are written for the compiler to turn into vector
// code: one layout known when compiling (the four common ones have their
// own copies of each loop, see WithLayout), no branch inside a loop, no
// pointer that may overlap another, and the same integer arithmetic in
// every lane as in a single pixel. A 4-byte pixel is read and written as
// one 32-bit word, its bytes taken out and put in by shifts, so that the
// loops go word by word rather than through interleaved bytes. The last
// pixel of an odd row stands outside the loops.

// A pixel layout fixed when compiling.
template <int Bytes, int Red, int Green, int Blue, int Fourth>
struct FixedLayout {
  static constexpr int bytes = Bytes, red = Red, green = Green, blue = Blue,
                       fourth = Fourth;
};

#if defined(_MSC_VER) || \
    (defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
constexpr bool kLittleEndian = true;  // (a word's byte k is its bits 8k..8k+7)
#else
constexpr bool kLittleEndian = false;
#endif

template <typename Layout>
constexpr bool kWordPixels = false;
template <int Red, int Green, int Blue, int Fourth>
constexpr bool kWordPixels<FixedLayout<4, Red, Green, Blue, Fourth>> =
    (kLittleEndian && Fourth >= 0);

// Byte `offset` of pixel x.
template <typename Layout>
int Channel(const uint8_t* pixels, int x, int offset, const Layout& layout) {
  if constexpr (kWordPixels<Layout>) {
    uint32_t word;
    std::memcpy(&word, pixels + 4 * size_t(x), 4);
    return int((word >> (8 * offset)) & 255);
  } else {
    return pixels[size_t(x) * size_t(layout.bytes) + size_t(offset)];
  }
}

// Writes pixel x: its colour bytes, and 255 in a fourth byte.
template <typename Layout>
void StorePixel(uint8_t* pixels, int x, uint8_t red, uint8_t green, uint8_t blue,
                const Layout& layout) {
  if constexpr (kWordPixels<Layout>) {
    const uint32_t word =
        uint32_t(red) << (8 * layout.red) | uint32_t(green) << (8 * layout.green) |
        uint32_t(blue) << (8 * layout.blue) | uint32_t(255) << (8 * layout.fourth);
    std::memcpy(pixels + 4 * size_t(x), &word, 4);
  } else {
    uint8_t* pixel = pixels + size_t(x) * size_t(layout.bytes);
    pixel[layout.red] = red;
    pixel[layout.green] = green;
    pixel[layout.blue] = blue;
    if (layout.fourth >= 0) pixel[layout.fourth] = 255;
  }
}

// ---- 128-bit vector rows, in the WebAssembly module ------------------------
// For 4-byte pixels the module (built with 128-bit vectors) converts 16
// pixels at a time with the same integer arithmetic as a single pixel, in
// 32-bit lanes: each function returns how many pixels (or chroma samples) it
// did, and the plain loops do the rest. A saturating narrowing to bytes is
// the clamp to 0..255. The weights' shift is a constant of each function
// (WithShift): the compiler does a vector shift by an amount known only when
// running lane by lane.
#if defined(__wasm_simd128__)

v128_t Splat(int value) { return wasm_i32x4_splat(value); }

template <int Shift>
using ShiftOf = std::integral_constant<int, Shift>;

// Calls `convert` with the weights' shift as a constant (every matrix and
// range has one of two), or returns 0: the plain loops then do the row.
template <typename Convert>
int WithShift(int shift, Convert&& convert) {
  if (shift == 20) return convert(ShiftOf<20>{});
  if (shift == 16) return convert(ShiftOf<16>{});
  return 0;
}

// Byte k of each 32-bit lane, as a number.
template <int k>
v128_t LaneByte(v128_t words) {
  if constexpr (k == 3) return wasm_u32x4_shr(words, 24);
  else return wasm_v128_and(wasm_u32x4_shr(words, 8 * k), Splat(255));
}

// Four vectors of 32-bit results as 16 bytes, each clamped to 0..255.
v128_t ClampedBytes(v128_t a, v128_t b, v128_t c, v128_t d) {
  return wasm_u8x16_narrow_i16x8(wasm_i16x8_narrow_i32x4(a, b),
                                 wasm_i16x8_narrow_i32x4(c, d));
}

// (weights . (red, green, blue) + offset) >> Shift in each lane.
template <int Shift>
v128_t Weighted(v128_t red, v128_t green, v128_t blue, int wr, int wg, int wb,
                int offset) {
  return wasm_i32x4_shr(
      wasm_i32x4_add(wasm_i32x4_add(wasm_i32x4_mul(red, Splat(wr)),
                                    wasm_i32x4_mul(green, Splat(wg))),
                     wasm_i32x4_add(wasm_i32x4_mul(blue, Splat(wb)), Splat(offset))),
      Shift);
}

template <typename Layout>
int VectorLuma(const uint8_t* pixels, int width, const Weights& w, int offset,
               uint8_t* luma) {
  if constexpr (!kWordPixels<Layout>) {
    return 0;
  } else {
    return WithShift(w.shift, [&](auto shift) {
      int x = 0;
      for (; x + 16 <= width; x += 16) {
        v128_t y[4];
        for (int k = 0; k < 4; ++k) {
          const v128_t words = wasm_v128_load(pixels + 4 * size_t(x + 4 * k));
          y[k] = Weighted<shift()>(LaneByte<Layout::red>(words),
                                   LaneByte<Layout::green>(words),
                                   LaneByte<Layout::blue>(words), w.yr, w.yg, w.yb,
                                   offset);
        }
        wasm_v128_store(luma + x, ClampedBytes(y[0], y[1], y[2], y[3]));
      }
      return x;
    });
  }
}

// Byte k's sums of four blocks, from `evenBytes` (bytes 0 and 2 of each
// block's sum in 16-bit halves) and `oddBytes` (bytes 1 and 3).
template <int k>
v128_t BlockSum(v128_t evenBytes, v128_t oddBytes) {
  const v128_t sums = k % 2 == 0 ? evenBytes : oddBytes;
  if constexpr (k >= 2) return wasm_u32x4_shr(sums, 16);
  else return wasm_v128_and(sums, Splat(0xffff));
}

// The 2 x 2 sums of 8 pixels of two rows, in two vectors (see BlockSum).
void BlockSums(const uint8_t* top, const uint8_t* bottom, v128_t* evenBytes,
               v128_t* oddBytes) {
  const v128_t mask = Splat(0x00ff00ff);
  v128_t even[2], odd[2];
  for (int k = 0; k < 2; ++k) {
    const v128_t t = wasm_v128_load(top + 16 * k),
                 b = wasm_v128_load(bottom + 16 * k);
    even[k] = wasm_i16x8_add(wasm_v128_and(t, mask), wasm_v128_and(b, mask));
    odd[k] = wasm_i16x8_add(wasm_v128_and(wasm_u32x4_shr(t, 8), mask),
                            wasm_v128_and(wasm_u32x4_shr(b, 8), mask));
  }
  *evenBytes = wasm_i16x8_add(wasm_i32x4_shuffle(even[0], even[1], 0, 2, 4, 6),
                              wasm_i32x4_shuffle(even[0], even[1], 1, 3, 5, 7));
  *oddBytes = wasm_i16x8_add(wasm_i32x4_shuffle(odd[0], odd[1], 0, 2, 4, 6),
                             wasm_i32x4_shuffle(odd[0], odd[1], 1, 3, 5, 7));
}

template <typename Layout>
int VectorChroma(const uint8_t* top, const uint8_t* bottom, int pairs,
                 const Weights& w, int offset, int shift, uint8_t* u, uint8_t* v) {
  if constexpr (!kWordPixels<Layout>) {
    return 0;
  } else {
    // (the chroma shift is the weights' one plus 2: the division by 4)
    return WithShift(shift - 2, [&](auto weightShift) {
      constexpr int kShift = weightShift() + 2;
      int cx = 0;
      for (; cx + 16 <= pairs; cx += 16) {
        v128_t us[4], vs[4];
        for (int k = 0; k < 4; ++k) {
          v128_t even, odd;
          BlockSums(top + 8 * size_t(cx + 4 * k), bottom + 8 * size_t(cx + 4 * k),
                    &even, &odd);
          const v128_t red = BlockSum<Layout::red>(even, odd),
                       green = BlockSum<Layout::green>(even, odd),
                       blue = BlockSum<Layout::blue>(even, odd);
          us[k] = Weighted<kShift>(red, green, blue, w.ur, w.ug, w.ub, offset);
          vs[k] = Weighted<kShift>(red, green, blue, w.vr, w.vg, w.vb, offset);
        }
        wasm_v128_store(u + cx, ClampedBytes(us[0], us[1], us[2], us[3]));
        wasm_v128_store(v + cx, ClampedBytes(vs[0], vs[1], vs[2], vs[3]));
      }
      return cx;
    });
  }
}

// The byte that goes to byte j of a pixel: red, green, blue or 255.
template <typename Layout>
v128_t ByteAt(int j, v128_t red, v128_t green, v128_t blue) {
  if (j == Layout::red) return red;
  if (j == Layout::green) return green;
  if (j == Layout::blue) return blue;
  return wasm_i8x16_splat(-1);
}

// 16 pixels' bytes into their 4-byte pixels.
template <typename Layout>
void StorePixels(uint8_t* pixels, v128_t red, v128_t green, v128_t blue) {
  const v128_t b0 = ByteAt<Layout>(0, red, green, blue),
               b1 = ByteAt<Layout>(1, red, green, blue),
               b2 = ByteAt<Layout>(2, red, green, blue),
               b3 = ByteAt<Layout>(3, red, green, blue);
  const v128_t low01 = wasm_i8x16_shuffle(b0, b1, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20,
                                          5, 21, 6, 22, 7, 23),
               high01 = wasm_i8x16_shuffle(b0, b1, 8, 24, 9, 25, 10, 26, 11, 27, 12,
                                           28, 13, 29, 14, 30, 15, 31),
               low23 = wasm_i8x16_shuffle(b2, b3, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20,
                                          5, 21, 6, 22, 7, 23),
               high23 = wasm_i8x16_shuffle(b2, b3, 8, 24, 9, 25, 10, 26, 11, 27, 12,
                                           28, 13, 29, 14, 30, 15, 31);
  wasm_v128_store(pixels,
                  wasm_i16x8_shuffle(low01, low23, 0, 8, 1, 9, 2, 10, 3, 11));
  wasm_v128_store(pixels + 16,
                  wasm_i16x8_shuffle(low01, low23, 4, 12, 5, 13, 6, 14, 7, 15));
  wasm_v128_store(pixels + 32,
                  wasm_i16x8_shuffle(high01, high23, 0, 8, 1, 9, 2, 10, 3, 11));
  wasm_v128_store(pixels + 48,
                  wasm_i16x8_shuffle(high01, high23, 4, 12, 5, 13, 6, 14, 7, 15));
}

template <typename Layout>
int VectorPixels(const uint8_t* luma, const uint8_t* u, const uint8_t* v, int pairs,
                 const Weights& w, int lowest, uint8_t* pixels) {
  if constexpr (!kWordPixels<Layout>) {
    return 0;
  } else {
    return WithShift(w.shift, [&](auto shift) {
      constexpr int kShift = shift();
      const int half = 1 << (kShift - 1);
      int cx = 0;
      for (; cx + 8 <= pairs; cx += 8) {
        // the chroma terms of 8 samples, each twice: for pixels 4k .. 4k + 3
        v128_t blue[4], green[4], red[4];
        const v128_t u16 = wasm_u16x8_load8x8(u + cx),
                     v16 = wasm_u16x8_load8x8(v + cx);
        for (int k = 0; k < 2; ++k) {
          const v128_t cu =
              wasm_i32x4_sub(k == 0 ? wasm_u32x4_extend_low_u16x8(u16)
                                    : wasm_u32x4_extend_high_u16x8(u16),
                             Splat(128));
          const v128_t cv =
              wasm_i32x4_sub(k == 0 ? wasm_u32x4_extend_low_u16x8(v16)
                                    : wasm_u32x4_extend_high_u16x8(v16),
                             Splat(128));
          const v128_t b = wasm_i32x4_mul(cu, Splat(w.bu));
          const v128_t g = wasm_i32x4_add(wasm_i32x4_mul(cu, Splat(w.gu)),
                                          wasm_i32x4_mul(cv, Splat(w.gv)));
          const v128_t r = wasm_i32x4_mul(cv, Splat(w.rv));
          blue[2 * k] = wasm_i32x4_shuffle(b, b, 0, 0, 1, 1);
          blue[2 * k + 1] = wasm_i32x4_shuffle(b, b, 2, 2, 3, 3);
          green[2 * k] = wasm_i32x4_shuffle(g, g, 0, 0, 1, 1);
          green[2 * k + 1] = wasm_i32x4_shuffle(g, g, 2, 2, 3, 3);
          red[2 * k] = wasm_i32x4_shuffle(r, r, 0, 0, 1, 1);
          red[2 * k + 1] = wasm_i32x4_shuffle(r, r, 2, 2, 3, 3);
        }
        const v128_t y8 = wasm_v128_load(luma + 2 * cx);
        const v128_t y16[2] = {wasm_u16x8_extend_low_u8x16(y8),
                               wasm_u16x8_extend_high_u8x16(y8)};
        v128_t r32[4], g32[4], b32[4];
        for (int k = 0; k < 4; ++k) {
          const v128_t y = k % 2 == 0 ? wasm_u32x4_extend_low_u16x8(y16[k / 2])
                                      : wasm_u32x4_extend_high_u16x8(y16[k / 2]);
          const v128_t code =
              wasm_i32x4_max(wasm_i32x4_sub(y, Splat(w.lumaOffset)), Splat(lowest));
          const v128_t l =
              wasm_i32x4_add(wasm_i32x4_mul(code, Splat(w.luma)), Splat(half));
          r32[k] = wasm_i32x4_shr(wasm_i32x4_add(l, red[k]), kShift);
          g32[k] = wasm_i32x4_shr(wasm_i32x4_add(l, green[k]), kShift);
          b32[k] = wasm_i32x4_shr(wasm_i32x4_add(l, blue[k]), kShift);
        }
        StorePixels<Layout>(pixels + 8 * size_t(cx),
                            ClampedBytes(r32[0], r32[1], r32[2], r32[3]),
                            ClampedBytes(g32[0], g32[1], g32[2], g32[3]),
                            ClampedBytes(b32[0], b32[1], b32[2], b32[3]));
      }
      return 2 * cx;
    });
  }
}

// Byte j of a pixel in layout `To` from a pixel in layout `From`: the
// colour byte it holds, or the fourth byte (made 255 afterwards).
template <typename From, typename To>
constexpr int SourceByte(int j) {
  return j == To::red     ? From::red
         : j == To::green ? From::green
         : j == To::blue  ? From::blue
                          : From::fourth;
}

// 4-byte pixels from one layout into another, the fourth byte 255.
template <typename From, typename To>
int VectorReorder(const uint8_t* source, int width, uint8_t* target) {
  if constexpr (!kWordPixels<From> || !kWordPixels<To>) {
    return 0;
  } else {
    constexpr int s0 = SourceByte<From, To>(0), s1 = SourceByte<From, To>(1),
                  s2 = SourceByte<From, To>(2), s3 = SourceByte<From, To>(3);
    const v128_t opaque = Splat(int(0xffu << (8 * To::fourth)));
    int x = 0;
    for (; x + 4 <= width; x += 4) {
      const v128_t words = wasm_v128_load(source + 4 * size_t(x));
      const v128_t moved =
          wasm_i8x16_shuffle(words, words, s0, s1, s2, s3, 4 + s0, 4 + s1, 4 + s2,
                             4 + s3, 8 + s0, 8 + s1, 8 + s2, 8 + s3, 12 + s0,
                             12 + s1, 12 + s2, 12 + s3);
      wasm_v128_store(target + 4 * size_t(x), wasm_v128_or(moved, opaque));
    }
    return x;
  }
}

#else  // the plain loops alone

template <typename Layout>
int VectorLuma(const uint8_t*, int, const Weights&, int, uint8_t*) {
  return 0;
}
template <typename Layout>
int VectorChroma(const uint8_t*, const uint8_t*, int, const Weights&, int, int,
                 uint8_t*, uint8_t*) {
  return 0;
}
template <typename Layout>
int VectorPixels(const uint8_t*, const uint8_t*, const uint8_t*, int, const Weights&,
                 int, uint8_t*) {
  return 0;
}
template <typename From, typename To>
int VectorReorder(const uint8_t*, int, uint8_t*) {
  return 0;
}

#endif

bool SameLayout(const PixelLayout& a, const PixelLayout& b) {
  return a.bytes == b.bytes && a.red == b.red && a.green == b.green &&
         a.blue == b.blue && a.fourth == b.fourth;
}

// Calls `convert` with the layout as a FixedLayout where it is a common one,
// else as it is.
template <typename Convert>
void WithLayout(const PixelLayout& layout, Convert&& convert) {
  if (SameLayout(layout, kRgba)) convert(FixedLayout<4, 0, 1, 2, 3>{});
  else if (SameLayout(layout, kBgra)) convert(FixedLayout<4, 2, 1, 0, 3>{});
  else if (SameLayout(layout, kRgb)) convert(FixedLayout<3, 0, 1, 2, -1>{});
  else if (SameLayout(layout, kBgr)) convert(FixedLayout<3, 2, 1, 0, -1>{});
  else convert(layout);
}

template <typename Layout>
void LumaRow(const uint8_t* __restrict pixels, const Layout& layout, int width,
             const Weights& w, uint8_t* __restrict luma) {
  const int yr = w.yr, yg = w.yg, yb = w.yb, shift = w.shift;
  const int offset = (w.lumaOffset << shift) + (1 << (shift - 1));
  for (int x = VectorLuma<Layout>(pixels, width, w, offset, luma); x < width; ++x)
    luma[x] = Clamp255((yr * Channel(pixels, x, layout.red, layout) +
                        yg * Channel(pixels, x, layout.green, layout) +
                        yb * Channel(pixels, x, layout.blue, layout) + offset) >>
                       shift);
}

// The one chroma rule: each sample from the sum of its 2 x 2 block's
// colours, divided by 4 in the same shift as the weights' scale.
template <typename Layout>
void ChromaRow(const uint8_t* __restrict top, const uint8_t* __restrict bottom,
               const Layout& layout, int width, const Weights& w,
               uint8_t* __restrict u, uint8_t* __restrict v) {
  const int shift = w.shift + 2;
  const int offset = (128 << shift) + (1 << (shift - 1));
  const int ur = w.ur, ug = w.ug, ub = w.ub, vr = w.vr, vg = w.vg, vb = w.vb;
  // (`right` is the block's second column: the first again at an odd edge)
  const auto sample = [&](int cx, int right) {
    const auto sum = [&](int channel) {
      return Channel(top, 2 * cx, channel, layout) +
             Channel(top, right, channel, layout) +
             Channel(bottom, 2 * cx, channel, layout) +
             Channel(bottom, right, channel, layout);
    };
    const int red = sum(layout.red), green = sum(layout.green),
              blue = sum(layout.blue);
    u[cx] = Clamp255((ur * red + ug * green + ub * blue + offset) >> shift);
    v[cx] = Clamp255((vr * red + vg * green + vb * blue + offset) >> shift);
  };
  const int pairs = width / 2;
  for (int cx = VectorChroma<Layout>(top, bottom, pairs, w, offset, shift, u, v);
       cx < pairs; ++cx)
    sample(cx, 2 * cx + 1);
  if (width % 2 != 0) sample(pairs, width - 1);
}

// Two pixels of a block's row share its chroma: its terms are worked out
// once for both.
template <typename Layout>
void PixelRow(const uint8_t* __restrict luma, const uint8_t* __restrict u,
              const uint8_t* __restrict v, int width, const Weights& w,
              const Layout& layout, uint8_t* __restrict pixels) {
  const int shift = w.shift, half = 1 << (shift - 1), scale = w.luma;
  const int lumaOffset = w.lumaOffset;
  // Y codes under the offset decode as the offset where the matrix says so;
  // elsewhere no code lies under -offset, and the floor changes nothing.
  const int lowest = w.lumaFloor ? 0 : -lumaOffset;
  const int bu = w.bu, gu = w.gu, gv = w.gv, rv = w.rv;
  const auto pixel = [&](int x, int blue, int green, int red) {
    const int l = std::max(luma[x] - lumaOffset, lowest) * scale + half;
    StorePixel(pixels, x, Clamp255((l + red) >> shift),
               Clamp255((l + green) >> shift), Clamp255((l + blue) >> shift),
               layout);
  };
  const auto block = [&](int cx, bool both) {
    const int cu = u[cx] - 128, cv = v[cx] - 128;
    const int blue = bu * cu, green = gu * cu + gv * cv, red = rv * cv;
    pixel(2 * cx, blue, green, red);
    if (both) pixel(2 * cx + 1, blue, green, red);
  };
  const int pairs = width / 2;
  for (int cx = VectorPixels<Layout>(luma, u, v, pairs, w, lowest, pixels) / 2;
       cx < pairs; ++cx)
    block(cx, true);
  if (width % 2 != 0) block(pairs, false);
}

template <typename Layout>
void PackedRow(const uint8_t* __restrict pixels, const Layout& layout, int width,
               uint8_t* __restrict packed) {
  constexpr FixedLayout<4, 2, 1, 0, 3> bgra{};
  for (int x = VectorReorder<Layout, decltype(bgra)>(pixels, width, packed);
       x < width; ++x)
    StorePixel(packed, x, uint8_t(Channel(pixels, x, layout.red, layout)),
               uint8_t(Channel(pixels, x, layout.green, layout)),
               uint8_t(Channel(pixels, x, layout.blue, layout)), bgra);
}

template <typename Layout>
void UnpackedRow(const uint8_t* __restrict packed, const Layout& layout, int width,
                 uint8_t* __restrict pixels) {
  constexpr FixedLayout<4, 2, 1, 0, 3> bgra{};
  for (int x = VectorReorder<decltype(bgra), Layout>(packed, width, pixels);
       x < width; ++x)
    StorePixel(pixels, x, uint8_t(Channel(packed, x, bgra.red, bgra)),
               uint8_t(Channel(packed, x, bgra.green, bgra)),
               uint8_t(Channel(packed, x, bgra.blue, bgra)), layout);
}

}  // namespace

void ToPlanarBand(const PixelRows& picture, const YuvFrame& frame,
                  ColourMatrix matrix, ColourRange range, int firstChromaRow,
                  int endChromaRow) {
  const Weights& w = WeightsOf(matrix, range);
  WithLayout(picture.layout, [&](const auto& layout) {
    for (int cy = firstChromaRow; cy < endChromaRow; ++cy) {
      const int topRow = 2 * cy;
      const int bottomRow = std::min(2 * cy + 1, picture.height - 1);
      for (int row = topRow; row <= bottomRow; ++row)
        LumaRow(RowOf(picture, row), layout, picture.width, w,
                frame.planeY + size_t(row) * size_t(frame.strideY));
      ChromaRow(RowOf(picture, topRow), RowOf(picture, bottomRow), layout,
                picture.width, w, frame.planeU + size_t(cy) * size_t(frame.strideU),
                frame.planeV + size_t(cy) * size_t(frame.strideV));
    }
  });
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
  WithLayout(picture.layout, [&](const auto& layout) {
    for (int row = firstRow; row < endRow; ++row)
      PixelRow(frame.planeY + size_t(row) * size_t(frame.strideY),
               frame.planeU + size_t(row / 2) * size_t(frame.strideU),
               frame.planeV + size_t(row / 2) * size_t(frame.strideV), picture.width,
               w, layout, RowOf(picture, row));
  });
}

void FromPlanar(const YuvFrame& frame, const MutablePixelRows& picture,
                ColourMatrix matrix, ColourRange range) {
  FromPlanarBand(frame, picture, matrix, range, 0, picture.height);
}

void ToPackedBand(const PixelRows& picture, uint8_t* packed, size_t packedStep,
                  int firstRow, int endRow) {
  WithLayout(picture.layout, [&](const auto& layout) {
    for (int row = firstRow; row < endRow; ++row)
      PackedRow(RowOf(picture, row), layout, picture.width,
                packed + size_t(picture.height - 1 - row) * packedStep);
  });
}

void ToPacked(const PixelRows& picture, uint8_t* packed, size_t packedStep) {
  ToPackedBand(picture, packed, packedStep, 0, picture.height);
}

void FromPackedBand(const uint8_t* packed, size_t packedStep,
                    const MutablePixelRows& picture, int firstRow, int endRow) {
  WithLayout(picture.layout, [&](const auto& layout) {
    for (int row = firstRow; row < endRow; ++row)
      UnpackedRow(packed + size_t(picture.height - 1 - row) * packedStep, layout,
                  picture.width, RowOf(picture, row));
  });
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
