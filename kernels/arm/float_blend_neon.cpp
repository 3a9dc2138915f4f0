// BlendBytesFloat (kernels/float_blend.h) four lanes at a time, each lane's
// products, divisions and sum in the plain code's order.
#include <arm_neon.h>

#include <cstring>

#include "kernels/arm/neon_lanes.h"
#include "kernels/float_blend.h"
#include "kernels/table.h"

namespace erasefx {
namespace {

using neon_lanes::Trunc4;
using neon_lanes::WidenBytes4;

void BlendBytesNeon(const float* fromWeight, const float* toWeight, int32_t count,
                    uint8_t* out, const uint8_t* from, const uint8_t* to) {
  const float32x4_t full = vdupq_n_f32(255.0f);
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const float32x4_t fromPart =
        vdivq_f32(vmulq_f32(vcvtq_f32_u32(WidenBytes4(from + i)),
                            vld1q_f32(fromWeight + i)),
                  full);
    const float32x4_t toPart =
        vdivq_f32(vmulq_f32(vcvtq_f32_u32(WidenBytes4(to + i)),
                            vld1q_f32(toWeight + i)),
                  full);
    // The low byte of each lane, as the byte store of the scalar rule keeps.
    const uint8x8_t bytes =
        vmovn_u16(vcombine_u16(vmovn_u32(vreinterpretq_u32_s32(
                                   Trunc4(vaddq_f32(fromPart, toPart)))),
                               vdup_n_u16(0)));
    const uint32_t word = vget_lane_u32(vreinterpret_u32_u8(bytes), 0);
    std::memcpy(out + i, &word, sizeof word);
  }
  BlendBytesFloatPlain(fromWeight + i, toWeight + i, count - i, out + i, from + i,
                       to + i);
}

}  // namespace

void UseFloatBlendNeon(KernelTable* table) {
  table->blendBytesFloat = BlendBytesNeon;
}

}  // namespace erasefx
