// ScaledIndices (kernels/scaled_index.h) four lanes at a time, each lane's
// difference, product and sum in the plain code's order.
#include <arm_neon.h>

#include "kernels/arm/neon_lanes.h"
#include "kernels/scaled_index.h"
#include "kernels/table.h"

namespace erasefx {
namespace {

void ScaledIndicesNeon(float position, const float* scale, const float* centre,
                       int32_t count, float last, int32_t* index) {
  const float32x4_t p = vdupq_n_f32(position);
  const float32x4_t zero = vdupq_n_f32(0.0f);
  const float32x4_t top = vdupq_n_f32(last);
  const int32x4_t outside = vdupq_n_s32(-1);
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const float32x4_t c = vld1q_f32(centre + i);
    const float32x4_t v =
        vaddq_f32(vmulq_f32(vsubq_f32(p, c), vld1q_f32(scale + i)), c);
    // Both comparisons are false for NaN.
    const uint32x4_t inside = vandq_u32(vcgeq_f32(v, zero), vcleq_f32(v, top));
    vst1q_s32(index + i, vbslq_s32(inside, neon_lanes::Trunc4(v), outside));
  }
  ScaledIndicesPlain(position, scale + i, centre + i, count - i, last, index + i);
}

}  // namespace

void UseScaledIndexNeon(KernelTable* table) {
  table->scaledIndices = ScaledIndicesNeon;
}

}  // namespace erasefx
