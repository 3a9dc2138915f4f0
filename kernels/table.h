// The kernel table: one function pointer per kernel, filled once per process
// from the SIMD level in force (frame/cpu.h), so a renderer never asks which
// level it runs at. Filling starts from the plain versions, which are
// complete on their own, and lets each vector file the build compiles
// (kernels/x86/<kernel>_<level>.cpp, kernels/arm/<kernel>_neon.cpp) put in
// the kernels of its level, lowest level first. Every version gives the
// same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/cpu.h"
#include "kernels/byte_scale.h"
#include "kernels/shuffle_gather.h"
#include "kernels/transpose.h"
#include "kernels/zoom_blur.h"

namespace erasefx {

struct KernelTable {
  SimdLevel level = SimdLevel::kPlain;

  // The portable lane forms of the byte fades, the byte maps and the row
  // gathers (kernels/lanes.h): vectorised by the compiler, worth it where
  // the processor has vector units at all.
  bool lanes = false;

  // kernels/transpose.h
  void (*transposeByteStrip)(const uint8_t* src, ptrdiff_t srcStride, uint8_t* dst,
                             ptrdiff_t dstStride, int32_t count);
  void (*transposePixelStrip)(const uint8_t* src, ptrdiff_t srcStride, uint8_t* dst,
                              ptrdiff_t dstStride, int32_t count, FourthByte fourth);

  // kernels/scaled_index.h, kernels/scaled_runs.h, kernels/run_breaks.h
  void (*scaledIndices)(float position, const float* scale, const float* centre,
                        int32_t count, float last, int32_t* index);
  int32_t (*scaledIndexRuns)(float position, const float* scale, const float* centre,
                             int32_t count, float last, int32_t* index,
                             int32_t* breaks);
  int32_t (*runBreaks)(const int32_t* values, int32_t count, int32_t* breaks);

  // kernels/float_blend.h
  void (*blendBytesFloat)(const float* fromWeight, const float* toWeight,
                          int32_t count, uint8_t* out, const uint8_t* from,
                          const uint8_t* to);

  // kernels/byte_scale.h
  void (*fillScaledByteTable)(float weight, int32_t offset, float base,
                              ByteTable* table);
  void (*scaleBytes)(float weight, int32_t offset, float base, int32_t count,
                     uint8_t* bytes);

  // kernels/shuffle_gather.h: outputs start .. end - 1.
  void (*shuffleGather)(const uint8_t* source, const int32_t* index,
                        const ShuffleGather::BlockPlan* blocks, int32_t start,
                        int32_t end, uint8_t* out);

  // kernels/zoom_blur.h. Each draws the leading pixels of its run (of every
  // row of its runs) and returns how many; the plain code draws the rest.
  int32_t (*zoomPackedRun)(const ZoomBlurCall& call, const uint8_t* to,
                           const uint8_t* from, size_t rowSize, int32_t y,
                           int32_t firstX, int32_t count, const uint8_t* jitter,
                           uint8_t* out);
  int32_t (*zoomFadedRuns)(const ZoomBlurCall& call, const ZoomFadedPlanes& planes,
                           const ZoomRuns& runs);
  int32_t (*zoomFadePlaneRow)(const ZoomBlurCall& call, const uint8_t* to,
                              const uint8_t* from, int32_t width, float* faded);
  int32_t (*zoomFadePlanePairRow)(const ZoomBlurCall& call, const uint8_t* toFirst,
                                  const uint8_t* fromFirst, const uint8_t* toSecond,
                                  const uint8_t* fromSecond, int32_t width,
                                  float* faded);

  // kernels/random_percents.h: count draws of rand() % 100 from *state.
  void (*randPercents)(int32_t count, uint8_t* out, uint32_t* state);

  // kernels/odd_bytes.h
  void (*oddBytes)(const uint8_t* row, int32_t count, uint8_t* out);
};

// The table of the level in force. Filled on first use from the processor's
// level, lowered by ERASEFX_SIMD.
const KernelTable& Kernels();

// The table a level gives on this build, without changing the one in force.
KernelTable KernelTableFor(SimdLevel level);

// The level in force: the table's.
inline SimdLevel ActiveSimdLevel() { return Kernels().level; }

// For tests: refills the table for `level`, clamped to what the processor
// has. Not thread-safe; call it before rendering.
void ForceSimdLevel(SimdLevel level);

}  // namespace erasefx
