// ScaledIndices (kernels/scaled_index.h) eight lanes at a time.
#include "kernels/scaled_index.h"
#include "kernels/table.h"
#include "kernels/x86/scaled_index_x86.h"

namespace erasefx {
namespace {

void ScaledIndicesAvx2(float position, const float* scale, const float* centre,
                       int32_t count, float last, int32_t* index) {
  const __m256 p = _mm256_set1_ps(position);
  const __m256 top = _mm256_set1_ps(last);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i result = ScaledIndices8Avx2(p, scale + i, centre + i, top);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(index + i), result);
  }
  // Clean upper register halves before any code without AVX runs again.
  _mm256_zeroupper();
  ScaledIndicesPlain(position, scale + i, centre + i, count - i, last, index + i);
}

}  // namespace

void UseScaledIndexAvx2(KernelTable* table) {
  table->scaledIndices = ScaledIndicesAvx2;
}

}  // namespace erasefx
