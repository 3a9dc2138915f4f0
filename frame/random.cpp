#include "frame/random.h"

#include "frame/cpu.h"

#if (defined(__x86_64__) || defined(_M_X64)) && defined(__GNUC__) && !defined(_WIN32)
#define ERASEFX_RANDOM_AVX2 1
#include <immintrin.h>
#endif

namespace erasefx {

namespace {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
// The WebAssembly module runs on one thread: one state per module instance.
uint32_t randState = kRandFirstState;
#else
// In the static TLS block rather than the per-library dynamic one: the parallel
// library's worker threads draw too, and static TLS costs no allocation on
// their first draw and nothing to walk when the process ends with them alive.
#if defined(__GNUC__) && !defined(_WIN32)
__attribute__((tls_model("initial-exec")))
#endif
thread_local uint32_t randState = kRandFirstState;
#endif
}  // namespace

namespace {
inline int32_t Step(uint32_t* state) {
  *state = *state * 214013u + 2531011u;
  return static_cast<int32_t>((*state >> 16) & 0x7FFFu);
}
}  // namespace

int32_t RuntimeRand() { return Step(&randState); }

uint32_t RuntimeRandState() { return randState; }
void SetRuntimeRandState(uint32_t state) { randState = state; }

namespace {
// The rule applied kLeap times at once: state * a + c, both modulo 2^32.
constexpr int32_t kLeap = 8;
struct Leap {
  uint32_t a = 1;
  uint32_t c = 0;
};
constexpr Leap LeapOf(int32_t steps) {
  Leap leap;
  for (int32_t i = 0; i < steps; ++i) {
    leap.a = leap.a * 214013u;
    leap.c = leap.c * 214013u + 2531011u;
  }
  return leap;
}
constexpr Leap kEight = LeapOf(kLeap);

inline int32_t Value(uint32_t state) {
  return static_cast<int32_t>((state >> 16) & 0x7FFFu);
}
}  // namespace

// Each step depends on the one before, so a long batch runs as eight
// interleaved sequences, each leaping eight draws at a time: the same
// states in the same order, with eight independent multiplications.
void RuntimeRandDraws(int32_t count, int32_t* out) {
  uint32_t state = randState;
  int32_t i = 0;
  if (count >= 2 * kLeap) {
    uint32_t lanes[kLeap];  // the states of draws i to i + 7
    for (int32_t k = 0; k < kLeap; ++k) {
      state = state * 214013u + 2531011u;
      lanes[k] = state;
    }
    for (; i + kLeap <= count; i += kLeap) {
      state = lanes[kLeap - 1];  // the last state drawn so far
      for (int32_t k = 0; k < kLeap; ++k) {
        out[i + k] = Value(lanes[k]);
        lanes[k] = lanes[k] * kEight.a + kEight.c;
      }
    }
  }
  for (; i < count; ++i) out[i] = Step(&state);
  randState = state;
}

namespace {
// v % 100 for v from 0 to 32767 (every draw), as (v * 5243) >> 19: exact
// over that range.
inline uint8_t Percent(int32_t v) {
  return static_cast<uint8_t>(
      v - 100 * static_cast<int32_t>((static_cast<uint32_t>(v) * 5243u) >> 19));
}

#if defined(ERASEFX_RANDOM_AVX2)
constexpr int32_t kLanes = 16;
constexpr Leap kSixteen = LeapOf(kLanes);

// The percents of eight states, in 32-bit lanes.
__attribute__((target("avx2"))) inline __m256i Percents8(__m256i states) {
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
__attribute__((target("avx2"))) int32_t PercentsAvx2(int32_t count, uint8_t* out,
                                                     uint32_t* state) {
  if (count < 2 * kLanes) return 0;
  alignas(32) uint32_t first[kLanes];
  uint32_t s = *state;
  for (int32_t k = 0; k < kLanes; ++k) {
    s = s * 214013u + 2531011u;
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
#endif
}  // namespace

void RuntimeRandPercents(int32_t count, uint8_t* out) {
  uint32_t state = randState;
  int32_t i = 0;
#if defined(ERASEFX_RANDOM_AVX2)
  if (ActiveSimdLevel() == SimdLevel::kAvx2) i = PercentsAvx2(count, out, &state);
#endif
  for (; i < count; ++i) out[i] = Percent(Step(&state));
  randState = state;
}

}  // namespace erasefx
