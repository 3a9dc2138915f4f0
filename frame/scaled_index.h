// Sample indices of a position scaled about per-lane centres: for a row of
// output pixels, each with its own scale and centre, the source index each
// one reads at the same position. Every level of frame/cpu.h computes the
// same single-precision operations in the same order, so all give the same
// indices.
#pragma once

#include <cstdint>

#include "frame/cpu.h"
#include "frame/vector_trunc.h"

namespace erasefx {

// For i from 0 to count - 1, in single precision and in this order:
//   v = (position - centre[i]) * scale[i] + centre[i]
//   index[i] = TruncFloatToInt32(v) when 0 <= v <= last, else -1.
// A NaN fails the test and gives -1. The level in force (ActiveSimdLevel)
// decides how many lanes run at once.
void ScaledIndices(float position, const float* scale, const float* centre,
                   int32_t count, float last, int32_t* index);

#if ERASEFX_HAS_X86_VECTORS
// The same for the eight lanes at scale and centre, in AVX2 lanes: the
// indices, -1 where v falls outside 0 to last.
ERASEFX_TARGET_AVX2 inline __m256i ScaledIndices8Avx2(__m256 position,
                                                      const float* scale,
                                                      const float* centre,
                                                      __m256 last) {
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
#endif

}  // namespace erasefx
