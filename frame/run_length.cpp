/*
 * Measures how far two arrays keep the pair of values they start with. LeadingRunLength picks a
 * version by the active SIMD level. The vector versions compare whole blocks with copies of lane
 * 0, stop at the first block holding a mismatch, and leave the lanes after the last full block to
 * RunPlain.
 */
#include "frame/run_length.h"

#include "frame/vector_trunc.h"

namespace erasefx {
namespace {

int32_t RunPlain(const int32_t* a, const int32_t* b, int32_t start,
                 int32_t count) {
  // Lanes before start must already be known to agree, since the result counts them as part of the
  // run.
  int32_t i = start;
  while (i < count && a[i] == a[0] && b[i] == b[0]) ++i;
  return i;
}

#if ERASEFX_HAS_X86_VECTORS

// The index of the lowest clear bit of `mask` (lanes that agree are set).
inline int32_t FirstDisagreement(unsigned mask) {
  // For mask 0b1011 the lowest clear bit is 2, so a block at i = 4 ends the run at 6.
  return __builtin_ctz(~mask);
}

int32_t RunSse2(const int32_t* a, const int32_t* b, int32_t count) {
  const __m128i a0 = _mm_set1_epi32(a[0]);
  const __m128i b0 = _mm_set1_epi32(b[0]);
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i agree = _mm_and_si128(
        _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)), a0),
        _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)), b0));
    const unsigned mask =
        static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(agree)));
    if (mask != 0xFu) return i + FirstDisagreement(mask);
  }
  return RunPlain(a, b, i, count);
}

ERASEFX_TARGET_AVX2
int32_t RunAvx2(const int32_t* a, const int32_t* b, int32_t count) {
  const __m256i a0 = _mm256_set1_epi32(a[0]);
  const __m256i b0 = _mm256_set1_epi32(b[0]);
  int32_t i = 0;
  int32_t found = -1;
  for (; i + 8 <= count; i += 8) {
    const __m256i agree = _mm256_and_si256(
        _mm256_cmpeq_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i)), a0),
        _mm256_cmpeq_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i)), b0));
    const unsigned mask =
        static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(agree)));
    if (mask != 0xFFu) {
      found = i + FirstDisagreement(mask);
      // Leaves the loop instead of returning, so the register cleanup below still runs.
      break;
    }
  }
  // Clean upper register halves before any code without AVX runs again.
  _mm256_zeroupper();
  return found >= 0 ? found : RunPlain(a, b, i, count);
}

#endif

}  // namespace

int32_t LeadingRunLength(const int32_t* a, const int32_t* b, int32_t count) {
  // Must precede the dispatch, because the vector versions read a[0] and b[0] before looking at
  // count.
  if (count <= 0) return 0;
#if ERASEFX_HAS_X86_VECTORS
  switch (ActiveSimdLevel()) {
    case SimdLevel::kAvx2:
      return RunAvx2(a, b, count);
    case SimdLevel::kSse2:
      return RunSse2(a, b, count);
    case SimdLevel::kPlain:
      break;
  }
#endif
  return RunPlain(a, b, 0, count);
}

}  // namespace erasefx
