// The eight-lane step of ScaledIndices (kernels/scaled_index.h), shared by
// the AVX2 index pass and the AVX2 run finder; for files built with -mavx2.
#pragma once

#include <immintrin.h>

#include "kernels/x86/vector_trunc.h"

namespace erasefx {

// The same for the eight lanes at scale and centre, in AVX2 lanes: the
// indices, -1 where v falls outside 0 to last.
static inline __m256i ScaledIndices8Avx2(__m256 position, const float* scale,
                                         const float* centre, __m256 last) {
  const __m256 c = _mm256_loadu_ps(centre);
  const __m256 v = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(position, c),
                                               _mm256_loadu_ps(scale)),
                                 c);
  // Both comparisons are false for NaN.
  const __m256i inside = _mm256_castps_si256(
      _mm256_and_ps(_mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_GE_OQ),
                    _mm256_cmp_ps(v, last, _CMP_LE_OQ)));
  return _mm256_or_si256(_mm256_and_si256(inside, TruncFloatToInt32Avx2(v)),
                         _mm256_andnot_si256(inside, _mm256_set1_epi32(-1)));
}

}  // namespace erasefx
