// The zoom-blur kernels of kernels/zoom_blur.h in AVX2, eight lanes. Each
// lane does exactly the plain code's IEEE operations in its order. They
// gather with 32-bit byte offsets (32-bit float indices for faded planes):
// where the images or planes reach further, the SSE2 kernels draw instead.
#include <immintrin.h>

#include <climits>
#include <cstring>

#include "kernels/table.h"
#include "kernels/x86/zoom_blur_x86.h"

namespace erasefx::zoom_lanes {
namespace {

// ---- AVX2: eight lanes -------------------------------------------------------

inline __m256i ClampedTrunc8(__m256 v, __m256 limit) {
  return _mm256_cvttps_epi32(
      _mm256_max_ps(_mm256_min_ps(limit, v), _mm256_setzero_ps()));
}

inline __m256 CrossFade8(__m256i to, __m256i from, __m256 mix, __m256d fromShare) {
  const __m256 toPart = _mm256_mul_ps(_mm256_cvtepi32_ps(to), mix);
  const __m256d toLow = _mm256_cvtps_pd(_mm256_castps256_ps128(toPart));
  const __m256d toHigh = _mm256_cvtps_pd(_mm256_extractf128_ps(toPart, 1));
  const __m256d fromLow = _mm256_cvtepi32_pd(_mm256_castsi256_si128(from));
  const __m256d fromHigh = _mm256_cvtepi32_pd(_mm256_extracti128_si256(from, 1));
  const __m128 low =
      _mm256_cvtpd_ps(_mm256_add_pd(toLow, _mm256_mul_pd(fromShare, fromLow)));
  const __m128 high =
      _mm256_cvtpd_ps(_mm256_add_pd(toHigh, _mm256_mul_pd(fromShare, fromHigh)));
  return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
}

// The four bytes of a packed pixel as four float-ready lanes, and the
// cross-fade of all four with the double sums in one register.
inline __m128 CrossFadePixel(const uint8_t* to, const uint8_t* from, __m128 mix,
                             __m256d fromShare) {
  int32_t toWord, fromWord;
  std::memcpy(&toWord, to, 4);
  std::memcpy(&fromWord, from, 4);
  const __m128i toLanes = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(toWord));
  const __m128i fromLanes = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(fromWord));
  const __m128 toPart = _mm_mul_ps(_mm_cvtepi32_ps(toLanes), mix);
  return _mm256_cvtpd_ps(
      _mm256_add_pd(_mm256_cvtps_pd(toPart),
                    _mm256_mul_pd(fromShare, _mm256_cvtepi32_pd(fromLanes))));
}

struct RowValues8 {
  __m256 centreX, blur, mix, y, dy, colLimit, rowLimit;
  __m256d fromShare;
};

RowValues8 RowValuesOf8(const ZoomBlurCall& call, int32_t y) {
  RowValues8 v;
  v.centreX = _mm256_set1_ps(call.centreX);
  v.blur = _mm256_set1_ps(call.blur);
  v.mix = _mm256_set1_ps(call.mix);
  v.y = _mm256_set1_ps(static_cast<float>(y));
  v.dy = _mm256_set1_ps(static_cast<float>(static_cast<double>(call.height) * 0.5 -
                                           static_cast<double>(y)));
  v.colLimit = _mm256_set1_ps(static_cast<float>(call.width - 1));
  v.rowLimit = _mm256_set1_ps(static_cast<float>(call.height - 1));
  v.fromShare = _mm256_set1_pd(call.fromShare);
  return v;
}

inline void Positions8(const RowValues8& v, __m256 o, __m256 x, __m256i* cols,
                       __m256i* rows) {
  const __m256 dx = _mm256_sub_ps(v.centreX, x);
  const __m256 tx = _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(o, dx), v.blur), x);
  const __m256 ty =
      _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(o, v.dy), v.blur), v.y);
  *cols = ClampedTrunc8(tx, v.colLimit);
  *rows = ClampedTrunc8(ty, v.rowLimit);
}

// Eight 32-bit offsets taken out of their register as four 64-bit pairs,
// for scalar loads. (Stored and loaded back instead, each load waited for
// the store to forward: slower on this processor family.)
struct Offsets8 {
  uint64_t pair[4];
};

inline Offsets8 OffsetsOf8(__m256i at) {
  const __m128i low = _mm256_castsi256_si128(at);
  const __m128i high = _mm256_extracti128_si256(at, 1);
  Offsets8 o;
  o.pair[0] = static_cast<uint64_t>(_mm_cvtsi128_si64(low));
  o.pair[1] = static_cast<uint64_t>(_mm_extract_epi64(low, 1));
  o.pair[2] = static_cast<uint64_t>(_mm_cvtsi128_si64(high));
  o.pair[3] = static_cast<uint64_t>(_mm_extract_epi64(high, 1));
  return o;
}

// Eight floats at eight offsets, loaded one by one: on some processors a
// gather instruction takes longer than the loads it stands for.
inline __m256 GatherFloats8(const float* values, const Offsets8& at) {
  return _mm256_setr_ps(
      values[static_cast<uint32_t>(at.pair[0])], values[at.pair[0] >> 32],
      values[static_cast<uint32_t>(at.pair[1])], values[at.pair[1] >> 32],
      values[static_cast<uint32_t>(at.pair[2])], values[at.pair[2] >> 32],
      values[static_cast<uint32_t>(at.pair[3])], values[at.pair[3] >> 32]);
}

inline void StoreBytes8(__m256i values, uint8_t* out) {
  const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(values),
                                        _mm256_extracti128_si256(values, 1));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words, words));
}

inline __m256 Columns8(int32_t firstX, int32_t step) {
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  return _mm256_cvtepi32_ps(
      _mm256_add_epi32(_mm256_set1_epi32(firstX),
                       _mm256_mullo_epi32(lanes, _mm256_set1_epi32(step))));
}

// v, o and w of eight lanes, as ZoomJitter, ZoomOffset and ZoomWeight
// compute them: products in double, sums and differences in float.
inline __m256 RoundedProduct8(__m256 a, __m256d factor) {
  const __m128 low = _mm256_cvtpd_ps(
      _mm256_mul_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(a)), factor));
  const __m128 high = _mm256_cvtpd_ps(
      _mm256_mul_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(a, 1)), factor));
  return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
}

inline __m256 Jitter8(__m256i r) {
  const __m256d hundredth = _mm256_set1_pd(0.01);
  const __m128 low = _mm256_cvtpd_ps(
      _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(r)), hundredth));
  const __m128 high = _mm256_cvtpd_ps(
      _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(r, 1)), hundredth));
  return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
}

// The columns of eight rows of eight floats: lane k of column j is element
// j of row k. Columns a caller leaves unused are never formed.
inline __attribute__((always_inline)) void Transpose8x8(const float* const* rows,
                                                        __m256* columns) {
  __m256 r[8];
  // Unrolled, the rows load straight into registers; left loops, the
  // compiler copied them through the stack first.
#pragma GCC unroll 8
  for (int k = 0; k < 8; ++k) r[k] = _mm256_load_ps(rows[k]);
  const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]);
  const __m256 t1 = _mm256_unpackhi_ps(r[0], r[1]);
  const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]);
  const __m256 t3 = _mm256_unpackhi_ps(r[2], r[3]);
  const __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]);
  const __m256 t5 = _mm256_unpackhi_ps(r[4], r[5]);
  const __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]);
  const __m256 t7 = _mm256_unpackhi_ps(r[6], r[7]);
  const __m256 u0 = _mm256_shuffle_ps(t0, t2, 0x44);
  const __m256 u1 = _mm256_shuffle_ps(t0, t2, 0xEE);
  const __m256 u2 = _mm256_shuffle_ps(t1, t3, 0x44);
  const __m256 u3 = _mm256_shuffle_ps(t1, t3, 0xEE);
  const __m256 u4 = _mm256_shuffle_ps(t4, t6, 0x44);
  const __m256 u5 = _mm256_shuffle_ps(t4, t6, 0xEE);
  const __m256 u6 = _mm256_shuffle_ps(t5, t7, 0x44);
  const __m256 u7 = _mm256_shuffle_ps(t5, t7, 0xEE);
  columns[0] = _mm256_permute2f128_ps(u0, u4, 0x20);
  columns[1] = _mm256_permute2f128_ps(u1, u5, 0x20);
  columns[2] = _mm256_permute2f128_ps(u2, u6, 0x20);
  columns[3] = _mm256_permute2f128_ps(u3, u7, 0x20);
  columns[4] = _mm256_permute2f128_ps(u0, u4, 0x31);
  columns[5] = _mm256_permute2f128_ps(u1, u5, 0x31);
  columns[6] = _mm256_permute2f128_ps(u2, u6, 0x31);
  columns[7] = _mm256_permute2f128_ps(u3, u7, 0x31);
}

// The offsets of every sample of eight pixels with draws r[0..7], from the
// table's rows: fewer conversions than forming them in lanes. (Forced
// inline: called, the lanes went through the stack.)
struct OffsetLanes {
  __m256 offset[8];
};

inline __attribute__((always_inline)) void OffsetLanesOf(
    const ZoomJitterTable& table, const uint8_t* r, OffsetLanes* lanes) {
  const float* offsets[8];
#pragma GCC unroll 8
  for (int k = 0; k < 8; ++k) offsets[k] = table.offsetsOf[r[k]];
  Transpose8x8(offsets, lanes->offset);
}

// ZoomWeight of eight offsets: (o - o * o) * 4 in float. The rule takes
// the product by 4 in double, but a float times 4 is exact in both, so the
// float product is the same, and cheaper than a transposed table's lanes.
inline __m256 WeightOf8(__m256 o) {
  return _mm256_mul_ps(_mm256_sub_ps(o, _mm256_mul_ps(o, o)), _mm256_set1_ps(4.0f));
}

// A sample's fades of both interleaved planes at eight pair offsets: each
// load brings the pair (first, second); shuffles then part the two planes.
inline void GatherPairs8(const float* pairs, const Offsets8& at, __m256* first,
                         __m256* second) {
  const auto pair = [pairs](uint64_t index) {
    return reinterpret_cast<const __m64*>(pairs + 2 * index);
  };
  const auto two = [&](uint64_t indices) {
    const __m128 low = _mm_castsi128_ps(_mm_loadl_epi64(
        reinterpret_cast<const __m128i*>(pair(indices & 0xFFFFFFFFu))));
    return _mm_loadh_pi(low, pair(indices >> 32));
  };
  // Lanes (first, second) of pixels 0 1 | 4 5 and 2 3 | 6 7.
  const __m256 a = _mm256_insertf128_ps(_mm256_castps128_ps256(two(at.pair[0])),
                                        two(at.pair[2]), 1);
  const __m256 b = _mm256_insertf128_ps(_mm256_castps128_ps256(two(at.pair[1])),
                                        two(at.pair[3]), 1);
  *first = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
  *second = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
}

// kPlanes, kSamples and kShift are constants so that the sums and the
// samples' lanes stay in registers and the samples' work interleaves.
// kInside leaves out the clamps, for calls whose samples all lie inside the
// picture (ZoomBlurCall::inside): there they change nothing.
template <int32_t kPlanes, int32_t kSamples, int32_t kShift, bool kInside>
int32_t FadedRunsAvx2Of(const ZoomBlurCall& call, const ZoomFadedPlanes& planes,
                        const ZoomRuns& runs) {
  const ZoomJitterTable& table = ZoomJitterValues();
  const __m256i width = _mm256_set1_epi32(planes.width);
  const float* faded = planes.faded;
  const int32_t count = runs.count & ~7;
  for (int32_t i = 0; i < runs.rows; ++i) {
    const RowValues8 v = RowValuesOf8(call, runs.firstY + i * runs.rowStep);
    const uint8_t* jitter = runs.jitter + i * runs.jitterStride;
    // A single plane's run has no second output to step.
    uint8_t* out[2] = {runs.out[0] + i * runs.outStride,
                       kPlanes == 2 ? runs.out[1] + i * runs.outStride : nullptr};
    for (int32_t k = 0; k < count; k += 8) {
      OffsetLanes lanes;
      OffsetLanesOf(table, jitter + k, &lanes);
      __m256 weightSum = _mm256_setzero_ps();
      const __m256 x = Columns8(runs.firstX + k * runs.step, runs.step);
      const __m256 dx = _mm256_sub_ps(v.centreX, x);
      __m256 sums[2] = {_mm256_setzero_ps(), _mm256_setzero_ps()};
      // Unrolled: left a loop, the compiler walks the
      // samples' lanes through the stack and the samples' loads cannot overlap.
#pragma GCC unroll 6
      for (int32_t j = 0; j < kSamples; ++j) {
        const __m256 o = lanes.offset[j];
        const __m256 weight = WeightOf8(o);
        weightSum = _mm256_add_ps(weightSum, weight);
        const __m256 tx =
            _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(o, dx), v.blur), x);
        const __m256 ty =
            _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(o, v.dy), v.blur), v.y);
        __m256i cols =
            kInside ? _mm256_cvttps_epi32(tx) : ClampedTrunc8(tx, v.colLimit);
        __m256i rows =
            kInside ? _mm256_cvttps_epi32(ty) : ClampedTrunc8(ty, v.rowLimit);
        if (kShift != 0) {
          cols = _mm256_srli_epi32(cols, kShift);
          rows = _mm256_srli_epi32(rows, kShift);
        }
        const Offsets8 offsets =
            OffsetsOf8(_mm256_add_epi32(_mm256_mullo_epi32(rows, width), cols));
        if (kPlanes == 2) {
          __m256 first, second;
          GatherPairs8(faded, offsets, &first, &second);
          sums[0] = _mm256_add_ps(sums[0], _mm256_mul_ps(first, weight));
          sums[1] = _mm256_add_ps(sums[1], _mm256_mul_ps(second, weight));
        } else {
          const __m256 fade = GatherFloats8(faded, offsets);
          sums[0] = _mm256_add_ps(sums[0], _mm256_mul_ps(fade, weight));
        }
      }
      for (int32_t p = 0; p < kPlanes; ++p) {
        const __m256 quotient = _mm256_div_ps(sums[p], weightSum);
        StoreBytes8(ClampedTrunc8(quotient, _mm256_set1_ps(255.0f)), out[p] + k);
      }
    }
  }
  return count;
}

template <int32_t kPlanes, int32_t kSamples, int32_t kShift>
int32_t FadedRunsAvx2Inside(const ZoomBlurCall& call, const ZoomFadedPlanes& planes,
                            const ZoomRuns& runs) {
  return call.inside
             ? FadedRunsAvx2Of<kPlanes, kSamples, kShift, true>(call, planes, runs)
             : FadedRunsAvx2Of<kPlanes, kSamples, kShift, false>(call, planes, runs);
}

template <int32_t kSamples>
int32_t FadedRunsAvx2Samples(const ZoomBlurCall& call, const ZoomFadedPlanes& planes,
                             const ZoomRuns& runs) {
  // Luma reads whole planes, chroma the two interleaved half-size ones.
  if (planes.count == 1 && planes.shift == 0) {
    return FadedRunsAvx2Inside<1, kSamples, 0>(call, planes, runs);
  }
  if (planes.count == 2 && planes.shift == 1) {
    return FadedRunsAvx2Inside<2, kSamples, 1>(call, planes, runs);
  }
  if (planes.count == 1 && planes.shift == 1) {
    return FadedRunsAvx2Inside<1, kSamples, 1>(call, planes, runs);
  }
  if (planes.count == 2 && planes.shift == 0) {
    return FadedRunsAvx2Inside<2, kSamples, 0>(call, planes, runs);
  }
  return 0;  // other layouts: the plain code
}

int32_t FadedRunsAvx2(const ZoomBlurCall& call, const ZoomFadedPlanes& planes,
                      const ZoomRuns& runs) {
  if (call.samples == 6) return FadedRunsAvx2Samples<6>(call, planes, runs);
  if (call.samples == 5) return FadedRunsAvx2Samples<5>(call, planes, runs);
  return 0;  // other sample counts: the plain code
}

int32_t FadePlaneRowAvx2(const ZoomBlurCall& call, const uint8_t* to,
                         const uint8_t* from, int32_t width, float* faded) {
  const __m256 mix = _mm256_set1_ps(call.mix);
  const __m256d fromShare = _mm256_set1_pd(call.fromShare);
  int32_t x = 0;
  for (; x + 8 <= width; x += 8) {
    const __m256i toLanes = _mm256_cvtepu8_epi32(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(to + x)));
    const __m256i fromLanes = _mm256_cvtepu8_epi32(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + x)));
    _mm256_storeu_ps(faded + x, CrossFade8(toLanes, fromLanes, mix, fromShare));
  }
  return x;
}

inline __m256 FadeBytes8(const uint8_t* to, const uint8_t* from, __m256 mix,
                         __m256d fromShare) {
  const __m256i toLanes =
      _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(to)));
  const __m256i fromLanes =
      _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(from)));
  return CrossFade8(toLanes, fromLanes, mix, fromShare);
}

int32_t FadePlanePairRowAvx2(const ZoomBlurCall& call, const uint8_t* toFirst,
                             const uint8_t* fromFirst, const uint8_t* toSecond,
                             const uint8_t* fromSecond, int32_t width,
                             float* faded) {
  const __m256 mix = _mm256_set1_ps(call.mix);
  const __m256d fromShare = _mm256_set1_pd(call.fromShare);
  int32_t x = 0;
  for (; x + 8 <= width; x += 8) {
    const __m256 first = FadeBytes8(toFirst + x, fromFirst + x, mix, fromShare);
    const __m256 second = FadeBytes8(toSecond + x, fromSecond + x, mix, fromShare);
    // Pairs of pixels 0 1, 4 5 and 2 3, 6 7; then in pixel order.
    const __m256 low = _mm256_unpacklo_ps(first, second);
    const __m256 high = _mm256_unpackhi_ps(first, second);
    _mm256_storeu_ps(faded + 2 * x, _mm256_permute2f128_ps(low, high, 0x20));
    _mm256_storeu_ps(faded + 2 * x + 8, _mm256_permute2f128_ps(low, high, 0x31));
  }
  return x;
}

int32_t PackedRunAvx2(const ZoomBlurCall& call, const uint8_t* to,
                      const uint8_t* from, size_t rowSize, int32_t y, int32_t firstX,
                      int32_t count, const uint8_t* jitter, uint8_t* out) {
  const RowValues8 v = RowValuesOf8(call, y);
  const __m256i rowBytes = _mm256_set1_epi32(static_cast<int32_t>(rowSize));
  const __m128 mix = _mm_set1_ps(call.mix);
  const __m256d fromShare = _mm256_set1_pd(call.fromShare);
  const __m128 limit = _mm_set1_ps(255.0f);
  const __m256d tenth = _mm256_set1_pd(0.1);
  const __m256d four = _mm256_set1_pd(4.0);
  int32_t k = 0;
  for (; k + 8 <= count; k += 8) {
    const __m256i r = _mm256_cvtepu8_epi32(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(jitter + k)));
    const __m256 x = Columns8(firstX + k, 1);
    alignas(32) int32_t at[kZoomMaxSamples][8];
    alignas(32) float weights[kZoomMaxSamples][8];
    alignas(32) float weightSums[8];
    const __m256 jitterValue = Jitter8(r);
    __m256 weightSum = _mm256_setzero_ps();
    for (int32_t j = 0; j < call.samples; ++j) {
      const __m256 o = RoundedProduct8(
          _mm256_add_ps(_mm256_set1_ps(static_cast<float>(j)), jitterValue), tenth);
      const __m256 weight =
          RoundedProduct8(_mm256_sub_ps(o, _mm256_mul_ps(o, o)), four);
      __m256i cols, rows;
      Positions8(v, o, x, &cols, &rows);
      _mm256_store_si256(reinterpret_cast<__m256i*>(at[j]),
                         _mm256_add_epi32(_mm256_mullo_epi32(rows, rowBytes),
                                          _mm256_slli_epi32(cols, 2)));
      _mm256_store_ps(weights[j], weight);
      weightSum = _mm256_add_ps(weightSum, weight);
    }
    _mm256_store_ps(weightSums, weightSum);
    for (int32_t lane = 0; lane < 8; ++lane) {
      __m128 sum = _mm_setzero_ps();
      for (int32_t j = 0; j < call.samples; ++j) {
        const __m128 fade =
            CrossFadePixel(to + at[j][lane], from + at[j][lane], mix, fromShare);
        sum = _mm_add_ps(sum, _mm_mul_ps(fade, _mm_set1_ps(weights[j][lane])));
      }
      const __m128 quotient = _mm_div_ps(sum, _mm_set1_ps(weightSums[lane]));
      StoreBytes4(ClampedTrunc4(quotient, limit),
                  out + 4 * static_cast<size_t>(k + lane));
    }
  }
  return k;
}

bool WithinInt32(int64_t bytes) { return bytes <= INT32_MAX; }

int32_t PackedRun(const ZoomBlurCall& call, const uint8_t* to, const uint8_t* from,
                  size_t rowSize, int32_t y, int32_t firstX, int32_t count,
                  const uint8_t* jitter, uint8_t* out) {
  const int64_t imageBytes =
      static_cast<int64_t>(rowSize) * static_cast<int64_t>(call.height);
  if (WithinInt32(imageBytes)) {
    return PackedRunAvx2(call, to, from, rowSize, y, firstX, count, jitter, out);
  }
  return PackedRunSse2(call, to, from, rowSize, y, firstX, count, jitter, out);
}

// The AVX2 kernels cover five and six samples; other counts take the SSE2
// ones.
int32_t FadedRuns(const ZoomBlurCall& call, const ZoomFadedPlanes& planes,
                  const ZoomRuns& runs) {
  const int64_t floats =
      (static_cast<int64_t>((call.height - 1) >> planes.shift) * planes.width +
       planes.width) *
      planes.count;
  const bool avx2 = WithinInt32(floats) && (call.samples == 5 || call.samples == 6);
  return avx2 ? FadedRunsAvx2(call, planes, runs)
              : FadedRunsSse2(call, planes, runs);
}

}  // namespace
}  // namespace erasefx::zoom_lanes

namespace erasefx {

void UseZoomBlurAvx2(KernelTable* table) {
  table->zoomPackedRun = zoom_lanes::PackedRun;
  table->zoomFadedRuns = zoom_lanes::FadedRuns;
  table->zoomFadePlaneRow = zoom_lanes::FadePlaneRowAvx2;
  table->zoomFadePlanePairRow = zoom_lanes::FadePlanePairRowAvx2;
}

}  // namespace erasefx
