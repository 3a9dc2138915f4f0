// The zoom-blur kernels of kernels/zoom_blur.h in SSE2, four lanes: the
// loops of kernels/zoom_blur_lanes.h over SSE2's registers. Each lane does
// exactly the plain code's IEEE operations in its order: float products and
// sums where it has them, the cross-fade's widening and double sum, one
// float division per average, and no fused or approximate instruction.
#include "kernels/table.h"
#include "kernels/x86/zoom_blur_x86.h"
#include "kernels/zoom_blur_lanes.h"

namespace erasefx::zoom_lanes {
namespace {

struct Sse2Lanes {
  using Floats = __m128;
  using Ints = __m128i;
  using Widened = __m128i;
  using Limit = __m128;  // the clamp holds floats, before the truncation
  using Share = __m128d;

  static Floats Splat(float v) { return _mm_set1_ps(v); }
  static Limit LimitOf(int32_t limit) {
    return _mm_set1_ps(static_cast<float>(limit));
  }
  static Share ShareOf(double share) { return _mm_set1_pd(share); }
  static Floats Make(float a, float b, float c, float d) {
    return _mm_setr_ps(a, b, c, d);
  }
  static Floats Columns(int32_t firstX, int32_t step) {
    return _mm_cvtepi32_ps(
        _mm_setr_epi32(firstX, firstX + step, firstX + 2 * step, firstX + 3 * step));
  }

  static Floats Add(Floats a, Floats b) { return _mm_add_ps(a, b); }
  static Floats Sub(Floats a, Floats b) { return _mm_sub_ps(a, b); }
  static Floats Mul(Floats a, Floats b) { return _mm_mul_ps(a, b); }
  static Floats Div(Floats a, Floats b) { return _mm_div_ps(a, b); }
  static Ints ClampedTrunc(Floats v, Limit limit) { return ClampedTrunc4(v, limit); }

  static void StoreInts(int32_t* out, Ints v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
  }
  static void StoreBytes(Ints v, uint8_t* out) { StoreBytes4(v, out); }
  static void StoreFloats(float* out, Floats v) { _mm_storeu_ps(out, v); }

  // The four bytes of a packed pixel, or four samples of a plane.
  static Widened Widen(const uint8_t* bytes) {
    int32_t word;
    std::memcpy(&word, bytes, 4);
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero),
                              zero);
  }

  static Floats CrossFade(Widened to, Widened from, Floats mix, Share fromShare) {
    const __m128 toPart = _mm_mul_ps(_mm_cvtepi32_ps(to), mix);
    const __m128d toLow = _mm_cvtps_pd(toPart);
    const __m128d toHigh = _mm_cvtps_pd(_mm_movehl_ps(toPart, toPart));
    const __m128d fromLow = _mm_cvtepi32_pd(from);
    const __m128d fromHigh =
        _mm_cvtepi32_pd(_mm_shuffle_epi32(from, _MM_SHUFFLE(1, 0, 3, 2)));
    const __m128 low =
        _mm_cvtpd_ps(_mm_add_pd(toLow, _mm_mul_pd(fromShare, fromLow)));
    const __m128 high =
        _mm_cvtpd_ps(_mm_add_pd(toHigh, _mm_mul_pd(fromShare, fromHigh)));
    return _mm_movelh_ps(low, high);
  }

  // (SSE2 has no signed widening product of 32-bit lanes: a loop would stay
  // scalar and hold more registers.)
  static void FadedIndices(const int32_t* cols, const int32_t* rows, int32_t shift,
                           ptrdiff_t width, ptrdiff_t* at) {
    zoom_loops::FadedIndicesByLane(cols, rows, shift, width, at);
  }

  // Pairs (first, second) of lanes 0 1 and 2 3, each one 64-bit load, then
  // parted.
  static void Pairs(const float* faded, const ptrdiff_t at[4], Floats* first,
                    Floats* second) {
    const auto pair = [faded](ptrdiff_t index) {
      return reinterpret_cast<const __m64*>(faded + 2 * index);
    };
    const __m128 low =
        _mm_loadh_pi(_mm_castsi128_ps(_mm_loadl_epi64(
                         reinterpret_cast<const __m128i*>(pair(at[0])))),
                     pair(at[1]));
    const __m128 high =
        _mm_loadh_pi(_mm_castsi128_ps(_mm_loadl_epi64(
                         reinterpret_cast<const __m128i*>(pair(at[2])))),
                     pair(at[3]));
    *first = _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
    *second = _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
  }

  static void StoreInterleaved(float* out, Floats first, Floats second) {
    _mm_storeu_ps(out, _mm_unpacklo_ps(first, second));
    _mm_storeu_ps(out + 4, _mm_unpackhi_ps(first, second));
  }
};

}  // namespace

int32_t PackedRunSse2(const ZoomBlurCall& call, const uint8_t* to,
                      const uint8_t* from, size_t rowSize, int32_t y, int32_t firstX,
                      int32_t count, const uint8_t* jitter, uint8_t* out) {
  return zoom_loops::PackedRun<Sse2Lanes>(call, to, from, rowSize, y, firstX, count,
                                          jitter, out);
}

int32_t FadedRunsSse2(const ZoomBlurCall& call, const ZoomFadedPlanes& planes,
                      const ZoomRuns& runs) {
  return zoom_loops::FadedRuns<Sse2Lanes>(call, planes, runs);
}

}  // namespace erasefx::zoom_lanes

namespace erasefx {

void UseZoomBlurSse2(KernelTable* table) {
  table->zoomPackedRun = zoom_lanes::PackedRunSse2;
  table->zoomFadedRuns = zoom_lanes::FadedRunsSse2;
  table->zoomFadePlaneRow = zoom_loops::FadePlaneRow<zoom_lanes::Sse2Lanes>;
  table->zoomFadePlanePairRow = zoom_loops::FadePlanePairRow<zoom_lanes::Sse2Lanes>;
}

}  // namespace erasefx
