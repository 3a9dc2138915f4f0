// FillScaledByteTable (kernels/byte_scale.h) eight lanes at a time.
#include <immintrin.h>

#include "kernels/table.h"
#include "kernels/x86/vector_trunc.h"

namespace erasefx {
namespace {

void FillAvx2(float weight, int32_t offset, float base, ByteTable* table) {
  const __m256 w = _mm256_set1_ps(weight);
  const __m256 b = _mm256_set1_ps(base);
  const __m256i lowByte = _mm256_set1_epi32(0xFF);
  const __m256i step = _mm256_set1_epi32(8);
  __m256i value = _mm256_sub_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                   _mm256_set1_epi32(offset));
  for (int32_t v = 0; v < 256; v += 32) {
    __m256i parts[4];
    for (__m256i& part : parts) {
      part = _mm256_and_si256(TruncFloatToInt32Avx2(_mm256_add_ps(
                                  _mm256_mul_ps(_mm256_cvtepi32_ps(value), w), b)),
                              lowByte);
      value = _mm256_add_epi32(value, step);
    }
    // The packs work within 128-bit halves; the permute puts the 32 bytes
    // back in order.
    const __m256i words0 = _mm256_packs_epi32(parts[0], parts[1]);
    const __m256i words1 = _mm256_packs_epi32(parts[2], parts[3]);
    const __m256i bytes =
        _mm256_permutevar8x32_epi32(_mm256_packus_epi16(words0, words1),
                                    _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(table->data() + v), bytes);
  }
  // Clean upper register halves before any code without AVX runs again.
  _mm256_zeroupper();
}

}  // namespace

void UseByteScaleAvx2(KernelTable* table) { table->fillScaledByteTable = FillAvx2; }

}  // namespace erasefx
