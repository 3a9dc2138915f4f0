/*
 * Lists the positions where a row's value changes: 5, 5, 7, 7, 2 gives 2 and 4.
 */
#include "kernels/run_breaks.h"

#include "kernels/table.h"

namespace erasefx {

int32_t FindRunBreaksFrom(const int32_t* values, int32_t start, int32_t count,
                          int32_t* breaks, int32_t found) {
  // start must be at least 1, because values[i - 1] is read.
  for (int32_t i = start; i < count; ++i) {
    if (values[i] != values[i - 1]) breaks[found++] = i;
  }
  return found;
}

int32_t FindRunBreaksPlain(const int32_t* values, int32_t count, int32_t* breaks) {
  return FindRunBreaksFrom(values, 1, count, breaks, 0);
}

int32_t FindRunBreaks(const int32_t* values, int32_t count, int32_t* breaks) {
  // Rows without a neighbour pair end here.
  if (count <= 1) return 0;
  return Kernels().runBreaks(values, count, breaks);
}

}  // namespace erasefx
