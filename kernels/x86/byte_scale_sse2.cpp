// The byte tables and scalings of kernels/byte_scale.h in SSE2 lanes.
#include <emmintrin.h>

#include "kernels/table.h"
#include "kernels/x86/byte_scale_x86.h"
#include "kernels/x86/vector_trunc.h"

namespace erasefx {
namespace {

// Entry v becomes the low byte of trunc((v - offset) * weight + base). With weight 0.5, offset 128
// and base 128, entry 0 is 64 and entry 255 is 191, cut from 191.5.
void FillSse2(float weight, int32_t offset, float base, ByteTable* table) {
  const __m128 w = _mm_set1_ps(weight);
  const __m128 b = _mm_set1_ps(base);
  const __m128i lowByte = _mm_set1_epi32(0xFF);
  const __m128i step = _mm_set1_epi32(4);
  // The offset is taken off in integers, before the conversion to float, so the lanes start at
  // -offset and each later group only adds 4.
  __m128i value = _mm_sub_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(offset));
  for (int32_t v = 0; v < 256; v += 16) {
    __m128i parts[4];
    for (__m128i& part : parts) {
      // The mask makes results wrap instead of clamp: 300 becomes 44 and -1 becomes 255. Without
      // it the packs below would turn them into 255 and 0.
      part = _mm_and_si128(TruncFloatToInt32Sse2(
                               _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(value), w), b)),
                           lowByte);
      value = _mm_add_epi32(value, step);
    }
    // Each lane holds 0..255, so the saturating packs keep it.
    const __m128i words0 = _mm_packs_epi32(parts[0], parts[1]);
    const __m128i words1 = _mm_packs_epi32(parts[2], parts[3]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(table->data() + v),
                     _mm_packus_epi16(words0, words1));
  }
}

// Sixteen bytes at a time, each lane computed as FillSse2 computes it.
}  // namespace

// Has external linkage because the AVX2 scaling calls it for the bytes left after its groups of
// 32. It rewrites the bytes in place.
void ScaleBytesSse2(float weight, int32_t offset, float base, int32_t count,
                    uint8_t* bytes) {
  const __m128 w = _mm_set1_ps(weight);
  const __m128 b = _mm_set1_ps(base);
  const __m128i lowByte = _mm_set1_epi32(0xFF);
  const __m128i off = _mm_set1_epi32(offset);
  const __m128i zero = _mm_setzero_si128();
  // Widens one half of eight 16-bit values to 32 bits by interleaving zeros, then scales those
  // four lanes. The low half goes first into each pack, which keeps the bytes in order.
  const auto lanes = [&](__m128i words, bool high) {
    const __m128i values =
        high ? _mm_unpackhi_epi16(words, zero) : _mm_unpacklo_epi16(words, zero);
    return _mm_and_si128(
        TruncFloatToInt32Sse2(
            _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_sub_epi32(values, off)), w),
                       b)),
        lowByte);
  };
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    __m128i* p = reinterpret_cast<__m128i*>(bytes + i);
    const __m128i in = _mm_loadu_si128(p);
    const __m128i low = _mm_unpacklo_epi8(in, zero);
    const __m128i high = _mm_unpackhi_epi8(in, zero);
    // Each lane holds 0..255, so the saturating packs keep it.
    const __m128i words0 = _mm_packs_epi32(lanes(low, false), lanes(low, true));
    const __m128i words1 = _mm_packs_epi32(lanes(high, false), lanes(high, true));
    _mm_storeu_si128(p, _mm_packus_epi16(words0, words1));
  }
  // At most 15 bytes are left for the plain version. A row of 63 bytes at the AVX2 level splits
  // into 32 there, 16 here and 15 plain.
  ScaleBytesPlain(weight, offset, base, count - i, bytes + i);
}

// Must run before the AVX2 setters, which replace these two entries separately.
void UseByteScaleSse2(KernelTable* table) {
  table->fillScaledByteTable = FillSse2;
  table->scaleBytes = ScaleBytesSse2;
}

}  // namespace erasefx
