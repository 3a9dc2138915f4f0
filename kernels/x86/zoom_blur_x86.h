// What the SSE2 and AVX2 zoom-blur kernels share: the SSE2 kernels, which
// the AVX2 ones fall back to where their 32-bit offsets would not reach,
// and two four-lane helpers. The helpers have internal linkage, so a file
// built for AVX2 lends its copy to no other.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "kernels/zoom_blur.h"

namespace erasefx::zoom_lanes {

int32_t PackedRunSse2(const ZoomBlurCall& call, const uint8_t* to,
                      const uint8_t* from, size_t rowSize, int32_t y, int32_t firstX,
                      int32_t count, const uint8_t* jitter, uint8_t* out);
// Every row of the runs; returns how many pixels of each row it drew.
int32_t FadedRunsSse2(const ZoomBlurCall& call, const ZoomFadedPlanes& planes,
                      const ZoomRuns& runs);

// ClampInt(TruncToInt32(v), 0, limit) lane by lane: min keeps a NaN (it
// returns its second operand when either is one), max then turns it into 0,
// as the saturating conversion does; infinities and values beyond the int32
// range meet the limits first. What is left truncates exactly.
static inline __m128i ClampedTrunc4(__m128 v, __m128 limit) {
  return _mm_cvttps_epi32(_mm_max_ps(_mm_min_ps(limit, v), _mm_setzero_ps()));
}

// Four results of 0 to 255 as four bytes.
static inline void StoreBytes4(__m128i values, uint8_t* out) {
  const __m128i words = _mm_packs_epi32(values, values);
  const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
  std::memcpy(out, &bytes, 4);
}

}  // namespace erasefx::zoom_lanes
