#include "frame/byte_table.h"

#include "frame/counts.h"
#include "frame/vector_trunc.h"

namespace erasefx {
namespace {

void FillPlain(float weight, int32_t offset, float base, ByteTable* table) {
  for (int32_t v = 0; v < 256; ++v) {
    (*table)[static_cast<size_t>(v)] = static_cast<uint8_t>(
        TruncFloatToInt32(static_cast<float>(v - offset) * weight + base));
  }
}

#if ERASEFX_HAS_X86_VECTORS

void FillSse2(float weight, int32_t offset, float base, ByteTable* table) {
  const __m128 w = _mm_set1_ps(weight);
  const __m128 b = _mm_set1_ps(base);
  const __m128i lowByte = _mm_set1_epi32(0xFF);
  const __m128i step = _mm_set1_epi32(4);
  __m128i value = _mm_sub_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(offset));
  for (int32_t v = 0; v < 256; v += 16) {
    __m128i parts[4];
    for (__m128i& part : parts) {
      part = _mm_and_si128(TruncFloatToInt32Sse2(
                               _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(value), w), b)),
                           lowByte);
      value = _mm_add_epi32(value, step);
    }
    // Each lane holds 0..255, so the saturating packs keep it.
    const __m128i words0 = _mm_packs_epi32(parts[0], parts[1]);
    const __m128i words1 = _mm_packs_epi32(parts[2], parts[3]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(table->data() + v),
                     _mm_packus_epi16(words0, words1));
  }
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
    const __m256i bytes =
        _mm256_permutevar8x32_epi32(_mm256_packus_epi16(words0, words1),
                                    _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(table->data() + v), bytes);
  }
  // Clean upper register halves before any code without AVX runs again.
  _mm256_zeroupper();
}

#endif

}  // namespace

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
