// ScaledIndexRuns (kernels/scaled_runs.h) in one AVX2 pass: each block of
// eight indices is compared with its left neighbours while it is still in a
// register.
#include <immintrin.h>

#include <array>

#include "kernels/run_breaks.h"
#include "kernels/scaled_index.h"
#include "kernels/scaled_runs.h"
#include "kernels/table.h"
#include "kernels/x86/scaled_index_x86.h"

namespace erasefx {
namespace {

// For every 8-bit mask, the positions of its set bits, lowest first, one
// byte each, and how many there are.
struct SetBits {
  std::array<uint64_t, 256> lanes{};
  std::array<uint8_t, 256> count{};
};

constexpr SetBits MakeSetBits() {
  SetBits bits;
  for (uint32_t mask = 0; mask < 256; ++mask) {
    uint64_t lanes = 0;
    uint32_t n = 0;
    for (uint32_t lane = 0; lane < 8; ++lane) {
      if ((mask >> lane & 1u) == 0) continue;
      lanes |= static_cast<uint64_t>(lane) << (8 * n);
      ++n;
    }
    bits.lanes[mask] = lanes;
    bits.count[mask] = static_cast<uint8_t>(n);
  }
  return bits;
}

constexpr SetBits kSetBits = MakeSetBits();

int32_t ScaledIndexRunsAvx2(float position, const float* scale, const float* centre,
                            int32_t count, float last, int32_t* index,
                            int32_t* breaks) {
  const __m256 p = _mm256_set1_ps(position);
  const __m256 top = _mm256_set1_ps(last);
  // Rotated one lane up, a block holds its last lane in lane 0, where the
  // next block's rotation wants its left neighbour.
  const __m256i rotate = _mm256_setr_epi32(7, 0, 1, 2, 3, 4, 5, 6);
  __m256i previousRotated = _mm256_setzero_si256();
  __m256i blockStart = _mm256_setzero_si256();  // i in every lane
  // Lane 0 of the first block has no left neighbour.
  unsigned keep = 0xFEu;
  int32_t found = 0;
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i rows = ScaledIndices8Avx2(p, scale + i, centre + i, top);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(index + i), rows);
    // Lanes i - 1 .. i + 6: the last lane of the block before, then this one's.
    const __m256i rotated = _mm256_permutevar8x32_epi32(rows, rotate);
    const __m256i left = _mm256_blend_epi32(rotated, previousRotated, 0x01);
    previousRotated = rotated;
    const unsigned differ =
        ~static_cast<unsigned>(_mm256_movemask_ps(
            _mm256_castsi256_ps(_mm256_cmpeq_epi32(rows, left)))) &
        keep;
    keep = 0xFFu;
    // All eight candidate places are stored; the count says which hold.
    const __m256i places =
        _mm256_add_epi32(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(
                             static_cast<long long>(kSetBits.lanes[differ]))),
                         blockStart);
    blockStart = _mm256_add_epi32(blockStart, _mm256_set1_epi32(8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(breaks + found), places);
    found += kSetBits.count[differ];
  }
  // Clean upper register halves before any code without AVX runs again.
  _mm256_zeroupper();
  if (i == count) return found;
  ScaledIndices(position, scale + i, centre + i, count - i, last, index + i);
  return FindRunBreaksFrom(index, i > 0 ? i : 1, count, breaks, found);
}

int32_t ScaledIndexRunsAvx2Of(float position, const float* scale,
                              const float* centre, int32_t count, float last,
                              int32_t* index, int32_t* breaks) {
  if (count <= 0) return 0;
  return ScaledIndexRunsAvx2(position, scale, centre, count, last, index, breaks);
}

}  // namespace

void UseScaledRunsAvx2(KernelTable* table) {
  table->scaledIndexRuns = ScaledIndexRunsAvx2Of;
}

}  // namespace erasefx
