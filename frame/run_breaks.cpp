#include "frame/run_breaks.h"

#include "frame/vector_trunc.h"

namespace erasefx {
namespace {

int32_t BreaksPlain(const int32_t* a, const int32_t* b, int32_t start, int32_t count,
                    int32_t* breaks, int32_t found) {
  for (int32_t i = start; i < count; ++i) {
    if (a[i] != a[i - 1] || b[i] != b[i - 1]) breaks[found++] = i;
  }
  return found;
}

#if ERASEFX_HAS_X86_VECTORS

// Appends first + k for every set bit k of `mask`, lowest first.
inline int32_t AppendBits(unsigned mask, int32_t first, int32_t* breaks,
                          int32_t found) {
  while (mask != 0) {
    breaks[found++] = first + __builtin_ctz(mask);
    mask &= mask - 1;
  }
  return found;
}

// The lanes of `a` are compared with their left neighbours inside registers:
// `a` is usually a row the caller has just stored block by block, and a load
// that straddles two of those stores would wait for both to leave the store
// queue. So `a` is read in whole blocks from index 0 and shifted by a lane.
inline __m128i Load4(const int32_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Lanes i - 1 .. i + 2: the last lane of the block before, then this one's.
inline __m128i ShiftInLeft(__m128i current, __m128i previous) {
  return _mm_or_si128(_mm_slli_si128(current, 4), _mm_srli_si128(previous, 12));
}

int32_t BreaksSse2(const int32_t* a, const int32_t* b, int32_t count,
                   int32_t* breaks) {
  int32_t found = 0;
  // Lane 0 of the first block is its own left neighbour.
  __m128i previousA = _mm_set1_epi32(a[0]);
  __m128i previousB = _mm_set1_epi32(b[0]);
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i currentA = Load4(a + i);
    const __m128i currentB = Load4(b + i);
    const __m128i same =
        _mm_and_si128(_mm_cmpeq_epi32(currentA, ShiftInLeft(currentA, previousA)),
                      _mm_cmpeq_epi32(currentB, ShiftInLeft(currentB, previousB)));
    previousA = currentA;
    previousB = currentB;
    const unsigned differ =
        ~static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(same))) & 0xFu;
    found = AppendBits(differ, i, breaks, found);
  }
  return BreaksPlain(a, b, i > 0 ? i : 1, count, breaks, found);
}

ERASEFX_TARGET_AVX2 inline __m256i Load8(const int32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Lanes i - 1 .. i + 6: the last lane of the block before, then this one's.
ERASEFX_TARGET_AVX2 inline __m256i ShiftInLeftAvx2(__m256i current,
                                                   __m256i previous) {
  const __m256i rotate = _mm256_setr_epi32(7, 0, 1, 2, 3, 4, 5, 6);
  return _mm256_blend_epi32(_mm256_permutevar8x32_epi32(current, rotate),
                            _mm256_permutevar8x32_epi32(previous, rotate), 0x01);
}

ERASEFX_TARGET_AVX2
int32_t BreaksAvx2(const int32_t* a, const int32_t* b, int32_t count,
                   int32_t* breaks) {
  int32_t found = 0;
  // Lane 0 of the first block is its own left neighbour.
  __m256i previousA = _mm256_set1_epi32(a[0]);
  __m256i previousB = _mm256_set1_epi32(b[0]);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i currentA = Load8(a + i);
    const __m256i currentB = Load8(b + i);
    const __m256i same = _mm256_and_si256(
        _mm256_cmpeq_epi32(currentA, ShiftInLeftAvx2(currentA, previousA)),
        _mm256_cmpeq_epi32(currentB, ShiftInLeftAvx2(currentB, previousB)));
    previousA = currentA;
    previousB = currentB;
    const unsigned differ =
        ~static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(same))) &
        0xFFu;
    found = AppendBits(differ, i, breaks, found);
  }
  // Clean upper register halves before any code without AVX runs again.
  _mm256_zeroupper();
  return BreaksPlain(a, b, i > 0 ? i : 1, count, breaks, found);
}

#endif

}  // namespace

int32_t FindRunBreaks(const int32_t* a, const int32_t* b, int32_t count,
                      int32_t* breaks) {
  if (count <= 1) return 0;
#if ERASEFX_HAS_X86_VECTORS
  switch (ActiveSimdLevel()) {
    case SimdLevel::kAvx2: return BreaksAvx2(a, b, count, breaks);
    case SimdLevel::kSse2: return BreaksSse2(a, b, count, breaks);
    case SimdLevel::kPlain: break;
  }
#endif
  return BreaksPlain(a, b, 1, count, breaks, 0);
}

}  // namespace erasefx
