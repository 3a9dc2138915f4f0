// The byte tables and scalings of kernels/byte_scale.h in Advanced SIMD
// lanes: sixteen values at a time as four lanes of 32-bit integers and
// floats, each computed as the plain code computes it.
#include <arm_neon.h>

#include "kernels/arm/neon_lanes.h"
#include "kernels/byte_scale.h"
#include "kernels/table.h"

namespace erasefx {
namespace {

using neon_lanes::LowBytes16;
using neon_lanes::Trunc4;

struct Scaling4 {
  float32x4_t weight, base;
  int32x4_t offset;
};

// TruncFloatToInt32((float)(v - offset) * weight + base) of four values v.
inline int32x4_t Scaled4(const Scaling4& s, int32x4_t v) {
  const float32x4_t shifted = vcvtq_f32_s32(vsubq_s32(v, s.offset));
  return Trunc4(vaddq_f32(vmulq_f32(shifted, s.weight), s.base));
}

// Sixteen byte values scaled, each result's low byte kept.
inline uint8x16_t Scaled16(const Scaling4& s, uint8x16_t bytes) {
  const uint16x8_t low = vmovl_u8(vget_low_u8(bytes));
  const uint16x8_t high = vmovl_u8(vget_high_u8(bytes));
  const auto lanes = [&s](uint16x4_t words) {
    return Scaled4(s, vreinterpretq_s32_u32(vmovl_u16(words)));
  };
  return LowBytes16(lanes(vget_low_u16(low)), lanes(vget_high_u16(low)),
                    lanes(vget_low_u16(high)), lanes(vget_high_u16(high)));
}

Scaling4 ScalingOf(float weight, int32_t offset, float base) {
  return {vdupq_n_f32(weight), vdupq_n_f32(base), vdupq_n_s32(offset)};
}

void FillNeon(float weight, int32_t offset, float base, ByteTable* table) {
  const Scaling4 s = ScalingOf(weight, offset, base);
  static const uint8_t kFirst[16] = {0, 1, 2,  3,  4,  5,  6,  7,
                                     8, 9, 10, 11, 12, 13, 14, 15};
  uint8x16_t values = vld1q_u8(kFirst);
  for (size_t v = 0; v < 256; v += 16) {
    vst1q_u8(table->data() + v, Scaled16(s, values));
    values = vaddq_u8(values, vdupq_n_u8(16));
  }
}

void ScaleBytesNeon(float weight, int32_t offset, float base, int32_t count,
                    uint8_t* bytes) {
  const Scaling4 s = ScalingOf(weight, offset, base);
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    vst1q_u8(bytes + i, Scaled16(s, vld1q_u8(bytes + i)));
  }
  ScaleBytesPlain(weight, offset, base, count - i, bytes + i);
}

}  // namespace

void UseByteScaleNeon(KernelTable* table) {
  table->fillScaledByteTable = FillNeon;
  table->scaleBytes = ScaleBytesNeon;
}

}  // namespace erasefx
