// ScaleBytes (kernels/byte_scale.h) thirty-two bytes at a time.
#include <immintrin.h>

#include "kernels/table.h"
#include "kernels/x86/byte_scale_x86.h"
#include "kernels/x86/vector_trunc.h"

namespace erasefx {
namespace {

// Eight bytes from p, each scaled as FillAvx2 scales its lanes.
inline __m256i ScaledLanesAvx2(const uint8_t* p, __m256 w, __m256 b,
                               __m256i offset) {
  const __m256i values =
      _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
  return _mm256_and_si256(
      TruncFloatToInt32Avx2(_mm256_add_ps(
          _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(values, offset)), w),
          b)),
      _mm256_set1_epi32(0xFF));
}

// Thirty-two bytes at a time.
void ScaleAvx2(float weight, int32_t offset, float base, int32_t count,
               uint8_t* bytes) {
  const __m256 w = _mm256_set1_ps(weight);
  const __m256 b = _mm256_set1_ps(base);
  const __m256i off = _mm256_set1_epi32(offset);
  int32_t i = 0;
  for (; i + 32 <= count; i += 32) {
    uint8_t* p = bytes + i;
    // The packs work within 128-bit halves; the permute puts the 32 bytes
    // back in order.
    const __m256i words0 = _mm256_packs_epi32(ScaledLanesAvx2(p, w, b, off),
                                              ScaledLanesAvx2(p + 8, w, b, off));
    const __m256i words1 = _mm256_packs_epi32(ScaledLanesAvx2(p + 16, w, b, off),
                                              ScaledLanesAvx2(p + 24, w, b, off));
    const __m256i scaled =
        _mm256_permutevar8x32_epi32(_mm256_packus_epi16(words0, words1),
                                    _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), scaled);
  }
  // Clean upper register halves before any code without AVX runs again.
  _mm256_zeroupper();
  ScaleBytesSse2(weight, offset, base, count - i, bytes + i);
}

}  // namespace

void UseByteScaleRowsAvx2(KernelTable* table) { table->scaleBytes = ScaleAvx2; }

}  // namespace erasefx
