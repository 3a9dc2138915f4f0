// The transposed strips of kernels/transpose.h in SSE2 blocks: 8 x 8 bytes,
// 4 x 4 pixels.
#include <emmintrin.h>

#include <algorithm>

#include "kernels/table.h"

namespace erasefx {
namespace {

// Transposes a strip of `count` source rows, each one block wide, into destination rows of `count`
// entries. InBlocks walks down the source while the strip functions move across the destination by
// the same index, and the block functions turn each square with unpack steps in registers. For
// pixels, the fourth byte is either copied or left as the destination has it. UseTransposeSse2
// enters both strip functions in the kernel table.
constexpr size_t kPixelBytes = 4;

// One 8 x 8 block of bytes.
void Sse2Bytes8x8(const uint8_t* src, ptrdiff_t srcStride, uint8_t* dst,
                  ptrdiff_t dstStride) {
  const auto load = [&](int32_t i) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + srcStride * i));
  };
  const __m128i b0 = _mm_unpacklo_epi8(load(0), load(1));
  const __m128i b1 = _mm_unpacklo_epi8(load(2), load(3));
  const __m128i b2 = _mm_unpacklo_epi8(load(4), load(5));
  const __m128i b3 = _mm_unpacklo_epi8(load(6), load(7));
  // c0 and c1 hold columns 0-3 and 4-7 of source rows 0-3, four bytes per column; c2 and c3 hold
  // the same for rows 4-7.
  const __m128i c0 = _mm_unpacklo_epi16(b0, b1);
  const __m128i c1 = _mm_unpackhi_epi16(b0, b1);
  const __m128i c2 = _mm_unpacklo_epi16(b2, b3);
  const __m128i c3 = _mm_unpackhi_epi16(b2, b3);
  // Each register now holds two finished destination rows: rows[k] has source column 2k in its low
  // half and 2k + 1 in its high half.
  const __m128i rows[4] = {_mm_unpacklo_epi32(c0, c2), _mm_unpackhi_epi32(c0, c2),
                           _mm_unpacklo_epi32(c1, c3), _mm_unpackhi_epi32(c1, c3)};
  for (int32_t k = 0; k < 4; ++k) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + dstStride * (2 * k)), rows[k]);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + dstStride * (2 * k + 1)),
                     _mm_unpackhi_epi64(rows[k], rows[k]));
  }
}

// One 4 x 4 block of pixels.
template <FourthByte kFourth>
void Sse2Pixels4x4(const uint8_t* src, ptrdiff_t srcStride, uint8_t* dst,
                   ptrdiff_t dstStride) {
  const auto load = [&](const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  };
  const __m128i r0 = load(src), r1 = load(src + srcStride);
  const __m128i r2 = load(src + 2 * srcStride), r3 = load(src + 3 * srcStride);
  const __m128i t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpacklo_epi32(r2, r3);
  const __m128i t2 = _mm_unpackhi_epi32(r0, r1), t3 = _mm_unpackhi_epi32(r2, r3);
  const __m128i rows[4] = {_mm_unpacklo_epi64(t0, t1), _mm_unpackhi_epi64(t0, t1),
                           _mm_unpacklo_epi64(t2, t3), _mm_unpackhi_epi64(t2, t3)};
  // Lanes are little-endian, so the mask selects a pixel's first three bytes in memory and leaves
  // out the fourth.
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  for (int32_t j = 0; j < 4; ++j) {
    __m128i* pixels = reinterpret_cast<__m128i*>(dst + dstStride * j);
    __m128i row = rows[j];
    if (kFourth == FourthByte::kKept) {
      row = _mm_or_si128(_mm_and_si128(row, colour),
                         _mm_andnot_si128(colour, _mm_loadu_si128(pixels)));
    }
    _mm_storeu_si128(pixels, row);
  }
}

// Blocks of n along the strip, the last moved back to end at `count`.
template <typename Block>
void InBlocks(int32_t count, int32_t n, Block block) {
  // Count 10 with n 8 gives blocks at 0 and 2; entries 2 to 7 are simply written twice with the
  // same result. A nonzero `count` must be at least n, or the start would be negative.
  for (int32_t i = 0; i < count; i += n) block(std::min(i, count - n));
}

void Sse2ByteStrip(const uint8_t* src, ptrdiff_t srcStride, uint8_t* dst,
                   ptrdiff_t dstStride, int32_t count) {
  InBlocks(count, kByteStripRows, [&](int32_t i) {
    Sse2Bytes8x8(src + srcStride * i, srcStride, dst + i, dstStride);
  });
}

template <FourthByte kFourth>
void Sse2PixelStrip(const uint8_t* src, ptrdiff_t srcStride, uint8_t* dst,
                    ptrdiff_t dstStride, int32_t count) {
  InBlocks(count, kPixelStripRows, [&](int32_t i) {
    // Source row i becomes destination column i, so row 3 starts 12 bytes into each destination
    // row.
    Sse2Pixels4x4<kFourth>(src + srcStride * i, srcStride,
                           dst + static_cast<ptrdiff_t>(i * kPixelBytes), dstStride);
  });
}

void Sse2PixelStripAny(const uint8_t* src, ptrdiff_t srcStride, uint8_t* dst,
                       ptrdiff_t dstStride, int32_t count, FourthByte fourth) {
  // The choice is made once per strip, which keeps the test out of the block loop.
  if (fourth == FourthByte::kKept) {
    Sse2PixelStrip<FourthByte::kKept>(src, srcStride, dst, dstStride, count);
  } else {
    Sse2PixelStrip<FourthByte::kCopied>(src, srcStride, dst, dstStride, count);
  }
}

}  // namespace

void UseTransposeSse2(KernelTable* table) {
  table->transposeByteStrip = Sse2ByteStrip;
  table->transposePixelStrip = Sse2PixelStripAny;
}

}  // namespace erasefx
