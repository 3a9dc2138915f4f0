// DoorWay's leaf rows: sample indices of a position scaled about per-lane centres:
// for a row of output pixels, each with its own scale and centre, the source index
// each one reads at the same position. Every level of kernels/table.h computes the
// same single-precision operations in the same order, so all give the same
// indices.
#pragma once

#include <cstdint>

namespace erasefx {

// For i from 0 to count - 1, in single precision and in this order:
//   v = (position - centre[i]) * scale[i] + centre[i]
//   index[i] = TruncFloatToInt32(v) when 0 <= v <= last, else -1.
// A NaN fails the test and gives -1. The kernel table (kernels/table.h)
// decides how many lanes run at once.
void ScaledIndices(float position, const float* scale, const float* centre,
                   int32_t count, float last, int32_t* index);

// The plain version, one lane at a time.
void ScaledIndicesPlain(float position, const float* scale, const float* centre,
                        int32_t count, float last, int32_t* index);

}  // namespace erasefx
