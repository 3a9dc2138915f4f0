// Four-lane helpers the Advanced SIMD kernels share. Every aarch64
// processor has these instructions, so the files are built with the
// build's own flags and their inline functions may be shared freely.
#pragma once

#include <arm_neon.h>

#include <cstdint>
#include <cstring>

namespace erasefx::neon_lanes {

// TruncToInt32 (frame/counts.h) lane by lane: the conversion truncates,
// saturates at the int32 limits and turns a NaN into 0, as the rule does.
inline int32x4_t Trunc4(float32x4_t v) { return vcvtq_s32_f32(v); }

// ClampInt(TruncToInt32(v), 0, limit) lane by lane, for limit >= 0.
inline int32x4_t ClampedTrunc4(float32x4_t v, int32x4_t limit) {
  return vmaxq_s32(vminq_s32(Trunc4(v), limit), vdupq_n_s32(0));
}

// Four bytes as four 32-bit lanes.
inline uint32x4_t WidenBytes4(const uint8_t* bytes) {
  uint32_t word;
  std::memcpy(&word, bytes, 4);
  return vmovl_u16(vget_low_u16(vmovl_u8(vcreate_u8(word))));
}

// Four results of 0 to 255 as four bytes.
inline void StoreBytes4(int32x4_t values, uint8_t* out) {
  const uint8x8_t bytes =
      vqmovun_s16(vcombine_s16(vmovn_s32(values), vdup_n_s16(0)));
  const uint32_t word = vget_lane_u32(vreinterpret_u32_u8(bytes), 0);
  std::memcpy(out, &word, 4);
}

// The low byte of each of sixteen 32-bit lanes, as sixteen bytes.
inline uint8x16_t LowBytes16(int32x4_t a, int32x4_t b, int32x4_t c, int32x4_t d) {
  const uint16x8_t low = vcombine_u16(vmovn_u32(vreinterpretq_u32_s32(a)),
                                      vmovn_u32(vreinterpretq_u32_s32(b)));
  const uint16x8_t high = vcombine_u16(vmovn_u32(vreinterpretq_u32_s32(c)),
                                       vmovn_u32(vreinterpretq_u32_s32(d)));
  return vcombine_u8(vmovn_u16(low), vmovn_u16(high));
}

}  // namespace erasefx::neon_lanes
