/*
 * Maps one position to an integer index per lane by scaling its distance from that lane's centre,
 * and marks results outside 0 to last with -1. ScaledIndices picks a version by the active SIMD
 * level. The vector versions take whole blocks and pass the remaining lanes to the plain loop,
 * which handles a count below the block width entirely.
 */
#include "frame/scaled_index.h"

#include "frame/counts.h"
#include "frame/vector_trunc.h"

namespace erasefx {
namespace {

inline int32_t ScaledIndex(float position, float scale, float centre, float last) {
  // With position 10, centre 4 and scale 0.5, v is 6 * 0.5 + 4 = 7.
  const float v = (position - centre) * scale + centre;
  // The range is tested before truncation: a v of -0.5 gives -1 rather than 0, and with last 9 a v
  // of 9.5 gives -1 rather than 9.
  return v >= 0.0f && v <= last ? TruncFloatToInt32(v) : -1;
}

void ScaledIndicesPlain(float position, const float* scale, const float* centre,
                        int32_t count, float last, int32_t* index) {
  for (int32_t i = 0; i < count; ++i) {
    index[i] = ScaledIndex(position, scale[i], centre[i], last);
  }
}

#if ERASEFX_HAS_X86_VECTORS

void ScaledIndicesSse2(float position, const float* scale, const float* centre,
                       int32_t count, float last, int32_t* index) {
  const __m128 p = _mm_set1_ps(position);
  const __m128 zero = _mm_setzero_ps();
  const __m128 top = _mm_set1_ps(last);
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128 c = _mm_loadu_ps(centre + i);
    // Same order of operations as ScaledIndex, so a lane should round alike in a block and in the
    // tail.
    const __m128 v =
        _mm_add_ps(_mm_mul_ps(_mm_sub_ps(p, c), _mm_loadu_ps(scale + i)), c);
    // Both comparisons are false for NaN.
    const __m128i inside =
        _mm_castps_si128(_mm_and_ps(_mm_cmpge_ps(v, zero), _mm_cmple_ps(v, top)));
    // inside ? trunc(v) : -1
    const __m128i result =
        _mm_or_si128(_mm_and_si128(inside, TruncFloatToInt32Sse2(v)),
                     _mm_andnot_si128(inside, _mm_set1_epi32(-1)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(index + i), result);
  }
  // The array pointers advance by i: for count 10, two blocks fill lanes 0 to 7 and this call
  // fills 8 and 9.
  ScaledIndicesPlain(position, scale + i, centre + i, count - i, last, index + i);
}

ERASEFX_TARGET_AVX2
void ScaledIndicesAvx2(float position, const float* scale, const float* centre,
                       int32_t count, float last, int32_t* index) {
  const __m256 p = _mm256_set1_ps(position);
  const __m256 top = _mm256_set1_ps(last);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i result = ScaledIndices8Avx2(p, scale + i, centre + i, top);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(index + i), result);
  }
  // Clean upper register halves before any code without AVX runs again.
  _mm256_zeroupper();
  ScaledIndicesPlain(position, scale + i, centre + i, count - i, last, index + i);
}

#endif

}  // namespace

void ScaledIndices(float position, const float* scale, const float* centre,
                   int32_t count, float last, int32_t* index) {
#if ERASEFX_HAS_X86_VECTORS
  switch (ActiveSimdLevel()) {
    case SimdLevel::kAvx2:
      ScaledIndicesAvx2(position, scale, centre, count, last, index);
      return;
    case SimdLevel::kSse2:
      ScaledIndicesSse2(position, scale, centre, count, last, index);
      return;
    case SimdLevel::kPlain: break;
  }
#endif
  ScaledIndicesPlain(position, scale, centre, count, last, index);
}

}  // namespace erasefx
