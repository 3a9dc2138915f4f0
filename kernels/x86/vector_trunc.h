// TruncFloatToInt32 across vector lanes: each lane gives exactly what the
// scalar rule gives for its float, NaN and out-of-range values included.
// The processor's own truncation returns 0x80000000 for every lane it cannot
// represent; that is already the saturated result below -2^31, and two
// masks put in 0 for NaN and INT32_MAX from 2^31 up.
#pragma once

//
// The helpers have internal linkage: a file built for AVX2 never lends its
// copy of a helper to a file built for SSE2 alone.
#include <immintrin.h>

namespace erasefx {

static inline __m128i TruncFloatToInt32Sse2(__m128 v) {
  const __m128i truncated = _mm_cvttps_epi32(v);
  // 0x80000000 ^ 0xFFFFFFFF is INT32_MAX.
  const __m128i above =
      _mm_castps_si128(_mm_cmpge_ps(v, _mm_set1_ps(2147483648.0f)));
  const __m128i nan = _mm_castps_si128(_mm_cmpunord_ps(v, v));
  return _mm_andnot_si128(nan, _mm_xor_si128(truncated, above));
}

// Marked for AVX2 itself, so a test built for SSE2 can call it from an AVX2
// function of its own.
__attribute__((target("avx2"))) static inline __m256i TruncFloatToInt32Avx2(
    __m256 v) {
  const __m256i truncated = _mm256_cvttps_epi32(v);
  const __m256i above = _mm256_castps_si256(
      _mm256_cmp_ps(v, _mm256_set1_ps(2147483648.0f), _CMP_GE_OQ));
  const __m256i nan = _mm256_castps_si256(_mm256_cmp_ps(v, v, _CMP_UNORD_Q));
  return _mm256_andnot_si256(nan, _mm256_xor_si256(truncated, above));
}

}  // namespace erasefx
