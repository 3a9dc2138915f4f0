// FindRunBreaks (kernels/run_breaks.h) four lanes at a time.
#include <emmintrin.h>

#include "kernels/run_breaks.h"
#include "kernels/table.h"
#include "kernels/x86/run_breaks_x86.h"

namespace erasefx {
namespace {

// The lanes are compared with their left neighbours inside registers: the
// values are usually a row the caller has just stored block by block, and a
// load that straddles two of those stores would wait for both to leave the
// store queue. So they are read in whole blocks from index 0 and shifted by
// a lane.
inline __m128i Load4(const int32_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Lanes i - 1 .. i + 2: the last lane of the block before, then this one's.
inline __m128i ShiftInLeft(__m128i current, __m128i previous) {
  return _mm_or_si128(_mm_slli_si128(current, 4), _mm_srli_si128(previous, 12));
}

int32_t BreaksSse2(const int32_t* values, int32_t count, int32_t* breaks) {
  int32_t found = 0;
  // Lane 0 of the first block is its own left neighbour.
  __m128i previous = _mm_set1_epi32(values[0]);
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i current = Load4(values + i);
    const __m128i same = _mm_cmpeq_epi32(current, ShiftInLeft(current, previous));
    previous = current;
    const unsigned differ =
        ~static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(same))) & 0xFu;
    found = AppendBits(differ, i, breaks, found);
  }
  return FindRunBreaksFrom(values, i > 0 ? i : 1, count, breaks, found);
}

}  // namespace

void UseRunBreaksSse2(KernelTable* table) { table->runBreaks = BreaksSse2; }

}  // namespace erasefx
