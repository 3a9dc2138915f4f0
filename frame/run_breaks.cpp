#include "frame/run_breaks.h"

#include "frame/vector_trunc.h"

namespace erasefx {
namespace {

int32_t BreaksPlain(const int32_t* a, const int32_t* b, int32_t start,
                    int32_t count, int32_t* breaks, int32_t found) {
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

inline __m128i Load4(const int32_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

int32_t BreaksSse2(const int32_t* a, const int32_t* b, int32_t count,
                   int32_t* breaks) {
  int32_t found = 0;
  int32_t i = 1;
  for (; i + 4 <= count; i += 4) {
    const __m128i same = _mm_and_si128(_mm_cmpeq_epi32(Load4(a + i), Load4(a + i - 1)),
                                       _mm_cmpeq_epi32(Load4(b + i), Load4(b + i - 1)));
    const unsigned differ =
        ~static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(same))) & 0xFu;
    found = AppendBits(differ, i, breaks, found);
  }
  return BreaksPlain(a, b, i, count, breaks, found);
}

ERASEFX_TARGET_AVX2 inline __m256i Load8(const int32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

ERASEFX_TARGET_AVX2
int32_t BreaksAvx2(const int32_t* a, const int32_t* b, int32_t count,
                   int32_t* breaks) {
  int32_t found = 0;
  int32_t i = 1;
  for (; i + 8 <= count; i += 8) {
    const __m256i same =
        _mm256_and_si256(_mm256_cmpeq_epi32(Load8(a + i), Load8(a + i - 1)),
                         _mm256_cmpeq_epi32(Load8(b + i), Load8(b + i - 1)));
    const unsigned differ =
        ~static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(same))) & 0xFFu;
    found = AppendBits(differ, i, breaks, found);
  }
  // Clean upper register halves before any code without AVX runs again.
  _mm256_zeroupper();
  return BreaksPlain(a, b, i, count, breaks, found);
}

#endif

}  // namespace

int32_t FindRunBreaks(const int32_t* a, const int32_t* b, int32_t count,
                      int32_t* breaks) {
  if (count <= 1) return 0;
#if ERASEFX_HAS_X86_VECTORS
  switch (ActiveSimdLevel()) {
    case SimdLevel::kAvx2:
      return BreaksAvx2(a, b, count, breaks);
    case SimdLevel::kSse2:
      return BreaksSse2(a, b, count, breaks);
    case SimdLevel::kPlain:
      break;
  }
#endif
  return BreaksPlain(a, b, 1, count, breaks, 0);
}

}  // namespace erasefx
