// The vector kernels behind ZoomBlurPlanarRun and ZoomBlurPackedRun, for
// x86-64 processors: SSE2 (every such processor) and AVX2 (chosen at run
// time). Each draws the leading whole groups of lanes of a run and returns
// how many pixels it drew; the plain code draws the rest.
#pragma once

#include <cstdint>

#include "frame/zoom_blur.h"

#if defined(__x86_64__) || defined(_M_X64)
#define ERASEFX_ZOOM_BLUR_LANES 1
// The Windows x64 build leaves the AVX2 kernels out: its compiler cannot
// keep the stack aligned to 32 bytes for spilled AVX registers there, and
// the SSE2 kernels give the same bytes.
#if !defined(_WIN32)
#define ERASEFX_ZOOM_BLUR_AVX2 1
#endif

namespace erasefx::zoom_lanes {

int32_t PlanarRunSse2(const ZoomBlurCall& call, const ZoomPlanes& planes, int32_t y,
                      int32_t firstX, int32_t step, int32_t count,
                      const uint8_t* jitter);
int32_t PackedRunSse2(const ZoomBlurCall& call, const uint8_t* to,
                      const uint8_t* from, size_t rowSize, int32_t y, int32_t firstX,
                      int32_t count, const uint8_t* jitter, uint8_t* out);

int32_t FadedRunSse2(const ZoomBlurCall& call, const ZoomFadedPlanes& planes,
                     int32_t y, int32_t firstX, int32_t step, int32_t count,
                     const uint8_t* jitter);
int32_t FadePlaneRowSse2(const ZoomBlurCall& call, const uint8_t* to,
                         const uint8_t* from, int32_t width, float* faded);
int32_t FadePlanePairRowSse2(const ZoomBlurCall& call, const uint8_t* toFirst,
                             const uint8_t* fromFirst, const uint8_t* toSecond,
                             const uint8_t* fromSecond, int32_t width, float* faded);

#if defined(ERASEFX_ZOOM_BLUR_AVX2)
// The AVX2 kernels gather with 32-bit byte offsets: the caller makes sure
// that every byte of the planes or images lies within 2^31 - 1 bytes of
// their first.
int32_t PlanarRunAvx2(const ZoomBlurCall& call, const ZoomPlanes& planes, int32_t y,
                      int32_t firstX, int32_t step, int32_t count,
                      const uint8_t* jitter);
int32_t PackedRunAvx2(const ZoomBlurCall& call, const uint8_t* to,
                      const uint8_t* from, size_t rowSize, int32_t y, int32_t firstX,
                      int32_t count, const uint8_t* jitter, uint8_t* out);

// Faded planes are read with 32-bit float indices: the caller makes sure
// that they hold fewer than 2^31 floats.
// Every row of the runs; returns how many pixels of each row it drew.
int32_t FadedRunsAvx2(const ZoomBlurCall& call, const ZoomFadedPlanes& planes,
                      const ZoomRuns& runs);
int32_t FadePlaneRowAvx2(const ZoomBlurCall& call, const uint8_t* to,
                         const uint8_t* from, int32_t width, float* faded);
int32_t FadePlanePairRowAvx2(const ZoomBlurCall& call, const uint8_t* toFirst,
                             const uint8_t* fromFirst, const uint8_t* toSecond,
                             const uint8_t* fromSecond, int32_t width, float* faded);

#endif

}  // namespace erasefx::zoom_lanes

#endif
