/*
 * Applies one linear rule to byte values, (v - offset) * weight + base, truncated and cut to its
 * low byte. FillScaledByteTable stores the results for the 256 possible values in a table, while
 * ScaleBytes rewrites a run of bytes in place. ActiveSimdLevel picks the kernel for either one.
 * The in-place kernels pass what is left after their whole blocks to the next narrower kernel,
 * ending in ScalePlain; the table kernels need no such tail, since 256 is a multiple of 16 and 32.
 * The vector lanes subtract, convert, multiply and add in the same order as Scaled, which keeps
 * the bytes equal across levels.
 */
#include "frame/byte_table.h"

#include "frame/counts.h"
#include "frame/vector_trunc.h"

namespace erasefx {
namespace {

inline uint8_t Scaled(int32_t v, float weight, int32_t offset, float base) {
  return static_cast<uint8_t>(
      TruncFloatToInt32(static_cast<float>(v - offset) * weight + base));
}

void FillPlain(float weight, int32_t offset, float base, ByteTable* table) {
  for (int32_t v = 0; v < 256; ++v) {
    (*table)[static_cast<size_t>(v)] = Scaled(v, weight, offset, base);
  }
}

// Also finishes the tail of ScaleSse2, so count may be 0, in which case nothing is touched.
void ScalePlain(float weight, int32_t offset, float base, int32_t count,
                uint8_t* bytes) {
  for (int32_t i = 0; i < count; ++i)
    bytes[i] = Scaled(bytes[i], weight, offset, base);
}

#if ERASEFX_HAS_X86_VECTORS

void FillSse2(float weight, int32_t offset, float base, ByteTable* table) {
  const __m128 w = _mm_set1_ps(weight);
  const __m128 b = _mm_set1_ps(base);
  const __m128i lowByte = _mm_set1_epi32(0xFF);
  const __m128i step = _mm_set1_epi32(4);
  // The lanes hold v - offset as integers and advance by an integer step, so no rounding error
  // builds up from one group of four to the next.
  __m128i value = _mm_sub_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(offset));
  for (int32_t v = 0; v < 256; v += 16) {
    __m128i parts[4];
    for (__m128i& part : parts) {
      // The mask does what the cast to uint8_t does in Scaled. Without it the packs below would
      // clamp, and a lane of 300 would end as 255 where the plain path stores 44.
      part = _mm_and_si128(TruncFloatToInt32Sse2(
                               _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(value), w), b)),
                           lowByte);
      value = _mm_add_epi32(value, step);
    }
    // Each lane holds 0..255, so the saturating packs keep it.
    const __m128i words0 = _mm_packs_epi32(parts[0], parts[1]);
    const __m128i words1 = _mm_packs_epi32(parts[2], parts[3]);
    // An unaligned store, because a ByteTable is an array of bytes and promises no 16-byte
    // alignment.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(table->data() + v),
                     _mm_packus_epi16(words0, words1));
  }
}

// Sixteen bytes at a time, each lane computed as FillSse2 computes it.
void ScaleSse2(float weight, int32_t offset, float base, int32_t count,
               uint8_t* bytes) {
  const __m128 w = _mm_set1_ps(weight);
  const __m128 b = _mm_set1_ps(base);
  const __m128i lowByte = _mm_set1_epi32(0xFF);
  const __m128i off = _mm_set1_epi32(offset);
  const __m128i zero = _mm_setzero_si128();
  // Widens the lower or upper four of eight 16-bit words to 32 bits by interleaving zeros, which
  // is a correct extension because the words come from unsigned bytes. It then applies the rule
  // and the low-byte mask.
  const auto lanes = [&](__m128i words, bool high) {
    const __m128i values =
        high ? _mm_unpackhi_epi16(words, zero) : _mm_unpacklo_epi16(words, zero);
    return _mm_and_si128(
        TruncFloatToInt32Sse2(
            _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_sub_epi32(values, off)), w),
                       b)),
        lowByte);
  };
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    __m128i* p = reinterpret_cast<__m128i*>(bytes + i);
    // All sixteen bytes are read before any is written back, so the kernel can work in place.
    const __m128i in = _mm_loadu_si128(p);
    const __m128i low = _mm_unpacklo_epi8(in, zero);
    const __m128i high = _mm_unpackhi_epi8(in, zero);
    // Each lane holds 0..255, so the saturating packs keep it.
    const __m128i words0 = _mm_packs_epi32(lanes(low, false), lanes(low, true));
    const __m128i words1 = _mm_packs_epi32(lanes(high, false), lanes(high, true));
    _mm_storeu_si128(p, _mm_packus_epi16(words0, words1));
  }
  // At most 15 bytes remain. With count = 37 the loop handles bytes 0 to 31 and this call the last
  // 5.
  ScalePlain(weight, offset, base, count - i, bytes + i);
}

ERASEFX_TARGET_AVX2
void FillAvx2(float weight, int32_t offset, float base, ByteTable* table) {
  const __m256 w = _mm256_set1_ps(weight);
  const __m256 b = _mm256_set1_ps(base);
  const __m256i lowByte = _mm256_set1_epi32(0xFF);
  const __m256i step = _mm256_set1_epi32(8);
  __m256i value = _mm256_sub_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                   _mm256_set1_epi32(offset));
  for (int32_t v = 0; v < 256; v += 32) {
    __m256i parts[4];
    for (__m256i& part : parts) {
      part = _mm256_and_si256(TruncFloatToInt32Avx2(_mm256_add_ps(
                                  _mm256_mul_ps(_mm256_cvtepi32_ps(value), w), b)),
                              lowByte);
      value = _mm256_add_epi32(value, step);
    }
    // The packs work within 128-bit halves; the permute puts the 32 bytes
    // back in order.
    const __m256i words0 = _mm256_packs_epi32(parts[0], parts[1]);
    const __m256i words1 = _mm256_packs_epi32(parts[2], parts[3]);
    // After the packs the 4-byte groups hold entries 0-3, 8-11, 16-19, 24-27 from the lower
    // halves, then 4-7, 12-15, 20-23, 28-31 from the upper ones. Taking groups 0, 4, 1, 5, 2, 6,
    // 3, 7 gives 0-3, 4-7, 8-11 and so on.
    const __m256i bytes =
        _mm256_permutevar8x32_epi32(_mm256_packus_epi16(words0, words1),
                                    _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(table->data() + v), bytes);
  }
  // Clean upper register halves before any code without AVX runs again.
  _mm256_zeroupper();
}

// The Windows x64 build leaves this kernel out, as frame/zoom_blur_lanes.h
// explains; the SSE2 kernel gives the same bytes.
#if !defined(_WIN32)
#define ERASEFX_SCALE_BYTES_AVX2 1

// Eight bytes from p, each scaled as FillAvx2 scales its lanes.
ERASEFX_TARGET_AVX2 inline __m256i ScaledLanesAvx2(const uint8_t* p, __m256 w,
                                                   __m256 b, __m256i offset) {
  // The load reads exactly eight bytes, so the call at p + 24 stays inside the block of 32.
  const __m256i values =
      _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
  return _mm256_and_si256(
      TruncFloatToInt32Avx2(_mm256_add_ps(
          _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(values, offset)), w),
          b)),
      _mm256_set1_epi32(0xFF));
}

// Thirty-two bytes at a time.
ERASEFX_TARGET_AVX2
void ScaleAvx2(float weight, int32_t offset, float base, int32_t count,
               uint8_t* bytes) {
  const __m256 w = _mm256_set1_ps(weight);
  const __m256 b = _mm256_set1_ps(base);
  const __m256i off = _mm256_set1_epi32(offset);
  int32_t i = 0;
  for (; i + 32 <= count; i += 32) {
    uint8_t* p = bytes + i;
    // The packs work within 128-bit halves; the permute puts the 32 bytes
    // back in order.
    const __m256i words0 = _mm256_packs_epi32(ScaledLanesAvx2(p, w, b, off),
                                              ScaledLanesAvx2(p + 8, w, b, off));
    const __m256i words1 = _mm256_packs_epi32(ScaledLanesAvx2(p + 16, w, b, off),
                                              ScaledLanesAvx2(p + 24, w, b, off));
    const __m256i scaled =
        _mm256_permutevar8x32_epi32(_mm256_packus_epi16(words0, words1),
                                    _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), scaled);
  }
  // Clean upper register halves before any code without AVX runs again.
  _mm256_zeroupper();
  // Up to 31 bytes remain, enough for one more block of sixteen: count = 55 splits into 32 here,
  // 16 in ScaleSse2 and 7 in ScalePlain.
  ScaleSse2(weight, offset, base, count - i, bytes + i);
}
#endif

#endif

}  // namespace

void ScaleBytes(float weight, int32_t offset, float base, int32_t count,
                uint8_t* bytes) {
#if ERASEFX_HAS_X86_VECTORS
  switch (ActiveSimdLevel()) {
    case SimdLevel::kAvx2:
#if ERASEFX_SCALE_BYTES_AVX2
      ScaleAvx2(weight, offset, base, count, bytes);
      return;
#endif
      // Reached only when ScaleAvx2 is not compiled in; the AVX2 level then runs the SSE2 kernel.
      [[fallthrough]];
    case SimdLevel::kSse2: ScaleSse2(weight, offset, base, count, bytes); return;
    case SimdLevel::kPlain: break;
  }
#endif
  ScalePlain(weight, offset, base, count, bytes);
}

void FillScaledByteTable(float weight, int32_t offset, float base,
                         ByteTable* table) {
#if ERASEFX_HAS_X86_VECTORS
  switch (ActiveSimdLevel()) {
    case SimdLevel::kAvx2: FillAvx2(weight, offset, base, table); return;
    case SimdLevel::kSse2: FillSse2(weight, offset, base, table); return;
    case SimdLevel::kPlain: break;
  }
#endif
  FillPlain(weight, offset, base, table);
}

}  // namespace erasefx
