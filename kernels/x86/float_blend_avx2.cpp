// BlendBytesFloat (kernels/float_blend.h) eight lanes at a time.
#include <immintrin.h>

#include "kernels/float_blend.h"
#include "kernels/table.h"
#include "kernels/x86/vector_trunc.h"

namespace erasefx {
namespace {

constexpr float kFull = 255.0f;

// Reads exactly eight bytes, so a full group never reaches past the end of its row.
inline __m256 LoadEightBytes(const uint8_t* bytes) {
  return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(
      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes))));
}

// Each output is the low byte of trunc(from * fromWeight / 255 + to * toWeight / 255). Bytes 200
// and 100 with weights 128 and 127 give about 100.39 + 49.80, stored as 150.
void BlendBytesAvx2(const float* fromWeight, const float* toWeight, int32_t count,
                    uint8_t* out, const uint8_t* from, const uint8_t* to) {
  const __m256 full = _mm256_set1_ps(kFull);
  // Byte 0 of each 32-bit lane to the front of its 128-bit half.
  const __m256i firstBytes =
      _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                       0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    // Each product is divided on its own before the sum. Dividing the sum once, or multiplying by
    // 1 / 255, could round differently and change the truncated byte, and every level has to give
    // the same bytes.
    const __m256 fromPart =
        _mm256_div_ps(_mm256_mul_ps(LoadEightBytes(from + i),
                                    _mm256_loadu_ps(fromWeight + i)),
                      full);
    const __m256 toPart = _mm256_div_ps(_mm256_mul_ps(LoadEightBytes(to + i),
                                                      _mm256_loadu_ps(toWeight + i)),
                                        full);
    const __m256i bytes =
        _mm256_shuffle_epi8(TruncFloatToInt32Avx2(_mm256_add_ps(fromPart, toPart)),
                            firstBytes);
    // The shuffle cannot cross the 128-bit halves, so each half holds four result bytes at its
    // front; this joins them as lanes 0 to 7.
    const __m128i eight = _mm_unpacklo_epi32(_mm256_castsi256_si128(bytes),
                                             _mm256_extracti128_si256(bytes, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), eight);
  }
  // Clean upper register halves before any code without AVX runs again.
  _mm256_zeroupper();
  // Up to seven lanes remain, and every pointer moves on by i so that weights and bytes stay
  // paired.
  BlendBytesFloatPlain(fromWeight + i, toWeight + i, count - i, out + i, from + i,
                       to + i);
}

}  // namespace

// Replaces the SSE2 entry, so it has to run after UseFloatBlendSse2.
void UseFloatBlendAvx2(KernelTable* table) {
  table->blendBytesFloat = BlendBytesAvx2;
}

}  // namespace erasefx
