// BlendBytesFloat (kernels/float_blend.h) four lanes at a time.
#include <emmintrin.h>

#include <cstring>

#include "kernels/float_blend.h"
#include "kernels/table.h"
#include "kernels/x86/vector_trunc.h"

namespace erasefx {
namespace {

constexpr float kFull = 255.0f;

// Four bytes widened to four floats.
inline __m128 LoadFourBytes(const uint8_t* bytes) {
  // Going through memcpy allows any alignment and reads exactly four bytes. Interleaving with
  // zeros twice then widens them to 32 bits without a sign, so 200 stays 200.
  int32_t packed;
  std::memcpy(&packed, bytes, sizeof packed);
  const __m128i zero = _mm_setzero_si128();
  const __m128i words = _mm_unpacklo_epi8(_mm_cvtsi32_si128(packed), zero);
  return _mm_cvtepi32_ps(_mm_unpacklo_epi16(words, zero));
}

void BlendBytesSse2(const float* fromWeight, const float* toWeight, int32_t count,
                    uint8_t* out, const uint8_t* from, const uint8_t* to) {
  const __m128 full = _mm_set1_ps(kFull);
  const __m128i lowByte = _mm_set1_epi32(0xFF);
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    // Multiply, divide, then add, in the same order as the AVX2 lanes, because another order could
    // round to a different byte.
    const __m128 fromPart =
        _mm_div_ps(_mm_mul_ps(LoadFourBytes(from + i), _mm_loadu_ps(fromWeight + i)),
                   full);
    const __m128 toPart =
        _mm_div_ps(_mm_mul_ps(LoadFourBytes(to + i), _mm_loadu_ps(toWeight + i)),
                   full);
    // The low byte of each lane, as the byte store of the scalar rule keeps.
    const __m128i bytes =
        _mm_and_si128(TruncFloatToInt32Sse2(_mm_add_ps(fromPart, toPart)), lowByte);
    // SSE2 has no general byte shuffle, so two packs narrow the lanes instead. Passing the same
    // register twice only repeats the four bytes, and the lowest 32 bits hold them in order. The
    // mask above keeps both packs from saturating.
    const __m128i words = _mm_packs_epi32(bytes, bytes);
    const int32_t packed = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
    std::memcpy(out + i, &packed, sizeof packed);
  }
  // The last zero to three lanes go to the plain version, since a full load or store would run
  // past the arrays.
  BlendBytesFloatPlain(fromWeight + i, toWeight + i, count - i, out + i, from + i,
                       to + i);
}

}  // namespace

// Fills the slot for the SSE2 level; at a higher level the AVX2 setter overwrites it afterwards.
void UseFloatBlendSse2(KernelTable* table) {
  table->blendBytesFloat = BlendBytesSse2;
}

}  // namespace erasefx
