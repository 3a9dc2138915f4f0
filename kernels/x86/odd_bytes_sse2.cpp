// OddBytes (kernels/odd_bytes.h) sixteen bytes at a time.
#include <emmintrin.h>

#include "kernels/odd_bytes.h"
#include "kernels/table.h"

namespace erasefx {
namespace {

void OddBytesSse2(const uint8_t* row, int32_t count, uint8_t* out) {
  int32_t k = 0;
  for (; k + 16 <= count; k += 16) {  // each odd byte as a 16-bit lane
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 2 * k));
    const __m128i b =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 2 * k + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                     _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8)));
  }
  OddBytesFrom(row, k, count, out);
}

}  // namespace

void UseOddBytesSse2(KernelTable* table) { table->oddBytes = OddBytesSse2; }

}  // namespace erasefx
