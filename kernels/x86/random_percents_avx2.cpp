// RuntimeRandPercents (kernels/random_percents.h) sixteen draws at a time.
#include <immintrin.h>

#include "frame/random.h"
#include "kernels/random_percents.h"
#include "kernels/table.h"

namespace erasefx {
namespace {

constexpr int32_t kLanes = 16;
constexpr RandLeap kSixteen = RandLeapOf(kLanes);

// The percents of eight states, in 32-bit lanes.
inline __m256i Percents8(__m256i states) {
  const __m256i value =
      _mm256_and_si256(_mm256_srli_epi32(states, 16), _mm256_set1_epi32(0x7FFF));
  // Each value and each factor fits 16 signed bits, and each lane's upper
  // half is 0: one multiply-add forms the 32-bit products.
  const __m256i quotient =
      _mm256_srli_epi32(_mm256_madd_epi16(value, _mm256_set1_epi32(5243)), 19);
  return _mm256_sub_epi32(value,
                          _mm256_madd_epi16(quotient, _mm256_set1_epi32(100)));
}

// Sixteen interleaved sequences leaping sixteen draws at a time: the same
// states in the same order. Returns how many draws it made.
int32_t PercentsAvx2(int32_t count, uint8_t* out, uint32_t* state) {
  if (count < 2 * kLanes) return 0;
  alignas(32) uint32_t first[kLanes];
  uint32_t s = *state;
  for (int32_t k = 0; k < kLanes; ++k) {
    s = NextRandState(s);
    first[k] = s;
  }
  __m256i low = _mm256_load_si256(reinterpret_cast<const __m256i*>(first));
  __m256i high = _mm256_load_si256(reinterpret_cast<const __m256i*>(first + 8));
  const __m256i a = _mm256_set1_epi32(static_cast<int32_t>(kSixteen.a));
  const __m256i c = _mm256_set1_epi32(static_cast<int32_t>(kSixteen.c));
  s = *state;
  int32_t i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    // 16-bit lanes: draws 0-3 8-11 | 4-7 12-15, then in order.
    const __m256i words =
        _mm256_permute4x64_epi64(_mm256_packus_epi32(Percents8(low),
                                                     Percents8(high)),
                                 _MM_SHUFFLE(3, 1, 2, 0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_packus_epi16(_mm256_castsi256_si128(words),
                                      _mm256_extracti128_si256(words, 1)));
    low = _mm256_add_epi32(_mm256_mullo_epi32(low, a), c);
    high = _mm256_add_epi32(_mm256_mullo_epi32(high, a), c);
    s = s * kSixteen.a + kSixteen.c;  // the state after draw i + 15
  }
  *state = s;
  return i;
}

void PercentsAvx2Then(int32_t count, uint8_t* out, uint32_t* state) {
  const int32_t done = PercentsAvx2(count, out, state);
  RandPercentsPlain(count - done, out + done, state);
}

}  // namespace

void UseRandomPercentsAvx2(KernelTable* table) {
  table->randPercents = PercentsAvx2Then;
}

}  // namespace erasefx
