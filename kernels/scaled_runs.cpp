/*
 * Produces a row's indices and the places where they change, either by two separate passes or
 * through the kernel table.
 */
#include "kernels/scaled_runs.h"

#include "kernels/run_breaks.h"
#include "kernels/scaled_index.h"
#include "kernels/table.h"

namespace erasefx {

int32_t ScaledIndexRunsPlain(float position, const float* scale, const float* centre,
                             int32_t count, float last, int32_t* index,
                             int32_t* breaks) {
  if (count <= 0) return 0;
  // The indices come first because the break search reads them; this call goes through the table,
  // so it may run a vector version.
  ScaledIndices(position, scale, centre, count, last, index);
  // Indices 3 3 4 4 -1 give breaks 2 and 4.
  return FindRunBreaks(index, count, breaks);
}

int32_t ScaledIndexRuns(float position, const float* scale, const float* centre,
                        int32_t count, float last, int32_t* index, int32_t* breaks) {
  return Kernels().scaledIndexRuns(position, scale, centre, count, last, index,
                                   breaks);
}

}  // namespace erasefx
