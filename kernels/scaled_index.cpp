/*
 * Computes one source index per lane for a shared position, lane by lane or through whichever
 * version the kernel table holds.
 */
#include "kernels/scaled_index.h"

#include "frame/counts.h"
#include "kernels/table.h"

namespace erasefx {
namespace {

inline int32_t ScaledIndex(float position, float scale, float centre, float last) {
  // The range test comes before the truncation, since -0.5 would otherwise become index 0.
  // Position 10, scale 2 and centre 8 give 12.
  const float v = (position - centre) * scale + centre;
  return v >= 0.0f && v <= last ? TruncFloatToInt32(v) : -1;
}

}  // namespace

void ScaledIndicesPlain(float position, const float* scale, const float* centre,
                        int32_t count, float last, int32_t* index) {
  for (int32_t i = 0; i < count; ++i) {
    index[i] = ScaledIndex(position, scale[i], centre[i], last);
  }
}

void ScaledIndices(float position, const float* scale, const float* centre,
                   int32_t count, float last, int32_t* index) {
  Kernels().scaledIndices(position, scale, centre, count, last, index);
}

}  // namespace erasefx
