// ScaledIndices (kernels/scaled_index.h) four lanes at a time.
#include "kernels/scaled_index.h"
#include "kernels/table.h"
#include "kernels/x86/vector_trunc.h"

namespace erasefx {
namespace {

// Computes v = (position - centre) * scale + centre in every lane and stores v truncated to an
// integer, or -1 where v is NaN or outside 0 to `last`. Up to three entries left after the whole
// blocks go to ScaledIndicesPlain. UseScaledIndexSse2 puts the function into the table's
// scaledIndices slot.
void ScaledIndicesSse2(float position, const float* scale, const float* centre,
                       int32_t count, float last, int32_t* index) {
  const __m128 p = _mm_set1_ps(position);
  const __m128 zero = _mm_setzero_ps();
  const __m128 top = _mm_set1_ps(last);
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128 c = _mm_loadu_ps(centre + i);
    // Position 10, centre 4 and scale 0.5 give v = 7. The range test sees v before truncation, so
    // -0.5 gives -1, not 0.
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
  ScaledIndicesPlain(position, scale + i, centre + i, count - i, last, index + i);
}

}  // namespace

void UseScaledIndexSse2(KernelTable* table) {
  table->scaledIndices = ScaledIndicesSse2;
}

}  // namespace erasefx
