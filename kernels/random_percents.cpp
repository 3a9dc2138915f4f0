/*
 * Draws batches of percents through the kernel table, carrying the generator state by pointer so
 * consecutive batches continue one sequence.
 */
#include "kernels/random_percents.h"

#include "frame/random.h"
#include "kernels/table.h"

namespace erasefx {

void RandPercentsPlain(int32_t count, uint8_t* out, uint32_t* state) {
  uint32_t s = *state;
  for (int32_t i = 0; i < count; ++i) {
    s = NextRandState(s);
    out[i] = RandPercent(RandValue(s));
  }
  *state = s;
}

void RandPercentsFrom(uint32_t* state, int32_t count, uint8_t* out) {
  Kernels().randPercents(count, out, state);
}

void RuntimeRandPercents(int32_t count, uint8_t* out) {
  uint32_t state = RuntimeRandState();
  RandPercentsFrom(&state, count, out);
  // Without this write-back the next batch would repeat these draws.
  SetRuntimeRandState(state);
}

}  // namespace erasefx
