/*
 * Blends two byte rows in single precision, with a separate pair of weights for each sample, where
 * a weight of 255 stands for the full sample. BlendBytesFloat picks a kernel by ActiveSimdLevel;
 * the AVX2 kernel leaves its tail to the SSE2 one, and that leaves its own to the plain loop. The
 * vector kernels repeat the operations of BlendByte in the same order, so the split between them
 * does not show in the output.
 */
#include "frame/float_blend.h"

#include <cstring>

#include "frame/counts.h"
#include "frame/vector_trunc.h"

namespace erasefx {
namespace {

constexpr float kFull = 255.0f;

// The sum is truncated once, after the addition: 200 and 100, each with weight 127.5, give 100 +
// 50 = 150. The weights need not add up to 255, but a sum of 256 or more wraps to its low byte.
inline uint8_t BlendByte(float fromWeight, float toWeight, uint8_t from,
                         uint8_t to) {
  const float sum = static_cast<float>(from) * fromWeight / kFull +
                    static_cast<float>(to) * toWeight / kFull;
  return static_cast<uint8_t>(TruncFloatToInt32(sum));
}

void BlendBytesPlain(const float* fromWeight, const float* toWeight, int32_t count,
                     uint8_t* out, const uint8_t* from, const uint8_t* to) {
  for (int32_t i = 0; i < count; ++i) {
    out[i] = BlendByte(fromWeight[i], toWeight[i], from[i], to[i]);
  }
}

#if ERASEFX_HAS_X86_VECTORS

// Four bytes widened to four floats.
inline __m128 LoadFourBytes(const uint8_t* bytes) {
  // Copying through an integer reads exactly four bytes and asks no alignment of the pointer.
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
    // Multiplies first and then divides by 255, as BlendByte does. Multiplying by a rounded 1/255
    // instead could change the last bit, and with it the truncated byte.
    const __m128 fromPart =
        _mm_div_ps(_mm_mul_ps(LoadFourBytes(from + i), _mm_loadu_ps(fromWeight + i)),
                   full);
    const __m128 toPart =
        _mm_div_ps(_mm_mul_ps(LoadFourBytes(to + i), _mm_loadu_ps(toWeight + i)),
                   full);
    // The low byte of each lane, as the byte store of the scalar rule keeps.
    const __m128i bytes =
        _mm_and_si128(TruncFloatToInt32Sse2(_mm_add_ps(fromPart, toPart)), lowByte);
    // The four results sit in the low half of the pack, so packing the vector with itself is
    // enough; only the lowest 32 bits are stored.
    const __m128i words = _mm_packs_epi32(bytes, bytes);
    const int32_t packed = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
    std::memcpy(out + i, &packed, sizeof packed);
  }
  BlendBytesPlain(fromWeight + i, toWeight + i, count - i, out + i, from + i,
                  to + i);
}

ERASEFX_TARGET_AVX2 inline __m256 LoadEightBytes(const uint8_t* bytes) {
  return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(
      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes))));
}

ERASEFX_TARGET_AVX2
void BlendBytesAvx2(const float* fromWeight, const float* toWeight, int32_t count,
                    uint8_t* out, const uint8_t* from, const uint8_t* to) {
  const __m256 full = _mm256_set1_ps(kFull);
  // Byte 0 of each 32-bit lane to the front of its 128-bit half.
  const __m256i firstBytes =
      _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                       0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256 fromPart =
        _mm256_div_ps(_mm256_mul_ps(LoadEightBytes(from + i),
                                    _mm256_loadu_ps(fromWeight + i)),
                      full);
    const __m256 toPart = _mm256_div_ps(_mm256_mul_ps(LoadEightBytes(to + i),
                                                      _mm256_loadu_ps(toWeight + i)),
                                        full);
    // Picking byte 0 of each lane keeps the low byte, so this path needs neither the mask nor the
    // packs of the SSE2 kernel.
    const __m256i bytes =
        _mm256_shuffle_epi8(TruncFloatToInt32Avx2(_mm256_add_ps(fromPart, toPart)),
                            firstBytes);
    // Joins the four bytes at the front of the lower half with the four of the upper half, in
    // sample order.
    const __m128i eight = _mm_unpacklo_epi32(_mm256_castsi256_si128(bytes),
                                             _mm256_extracti128_si256(bytes, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), eight);
  }
  // Clean upper register halves before any code without AVX runs again.
  _mm256_zeroupper();
  // At most seven samples remain: count = 15 runs as 8 here, 4 in BlendBytesSse2 and 3 in
  // BlendBytesPlain.
  BlendBytesSse2(fromWeight + i, toWeight + i, count - i, out + i, from + i, to + i);
}

#endif

}  // namespace

void BlendBytesFloat(const float* fromWeight, const float* toWeight, int32_t count,
                     uint8_t* out, const uint8_t* from, const uint8_t* to) {
#if ERASEFX_HAS_X86_VECTORS
  switch (ActiveSimdLevel()) {
    case SimdLevel::kAvx2:
      BlendBytesAvx2(fromWeight, toWeight, count, out, from, to);
      return;
    case SimdLevel::kSse2:
      BlendBytesSse2(fromWeight, toWeight, count, out, from, to);
      return;
    case SimdLevel::kPlain: break;
  }
#endif
  BlendBytesPlain(fromWeight, toWeight, count, out, from, to);
}

}  // namespace erasefx
