// FindRunBreaks (kernels/run_breaks.h) eight lanes at a time.
#include <immintrin.h>

#include "kernels/run_breaks.h"
#include "kernels/table.h"
#include "kernels/x86/run_breaks_x86.h"

namespace erasefx {
namespace {

inline __m256i Load8(const int32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Lanes i - 1 .. i + 6: the last lane of the block before, then this one's.
// (Whole blocks are loaded for the reason kernels/x86/run_breaks_sse2.cpp
// gives.)
inline __m256i ShiftInLeft(__m256i current, __m256i previous) {
  const __m256i rotate = _mm256_setr_epi32(7, 0, 1, 2, 3, 4, 5, 6);
  return _mm256_blend_epi32(_mm256_permutevar8x32_epi32(current, rotate),
                            _mm256_permutevar8x32_epi32(previous, rotate), 0x01);
}

int32_t BreaksAvx2(const int32_t* values, int32_t count, int32_t* breaks) {
  int32_t found = 0;
  // Lane 0 of the first block is its own left neighbour.
  __m256i previous = _mm256_set1_epi32(values[0]);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i current = Load8(values + i);
    const __m256i same = _mm256_cmpeq_epi32(current, ShiftInLeft(current, previous));
    previous = current;
    const unsigned differ =
        ~static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(same))) &
        0xFFu;
    found = AppendBits(differ, i, breaks, found);
  }
  // Clean upper register halves before any code without AVX runs again.
  _mm256_zeroupper();
  return FindRunBreaksFrom(values, i > 0 ? i : 1, count, breaks, found);
}

}  // namespace

void UseRunBreaksAvx2(KernelTable* table) { table->runBreaks = BreaksAvx2; }

}  // namespace erasefx
