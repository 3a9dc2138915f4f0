// The zoom-blur kernels of kernels/zoom_blur.h in Advanced SIMD, four
// lanes: the loops of kernels/zoom_blur_lanes.h over NEON's registers. Each
// lane does exactly the plain code's IEEE operations in its order: float
// products and sums where it has them, the cross-fade's widening and double
// sum, one float division per average. Products and sums are separate
// instructions (the build never contracts them, and no fused intrinsic is
// used).
#include <arm_neon.h>

#include <cstring>

#include "kernels/arm/neon_lanes.h"
#include "kernels/table.h"
#include "kernels/zoom_blur.h"
#include "kernels/zoom_blur_lanes.h"

namespace erasefx {
namespace {

struct NeonLanes {
  using Floats = float32x4_t;
  using Ints = int32x4_t;
  using Widened = uint32x4_t;
  using Limit = int32x4_t;  // the clamp holds the truncated integers
  using Share = float64x2_t;

  static Floats Splat(float v) { return vdupq_n_f32(v); }
  static Limit LimitOf(int32_t limit) { return vdupq_n_s32(limit); }
  static Share ShareOf(double share) { return vdupq_n_f64(share); }
  static Floats Make(float a, float b, float c, float d) {
    const float picked[4] = {a, b, c, d};
    return vld1q_f32(picked);
  }
  static Floats Columns(int32_t firstX, int32_t step) {
    const int32_t columns[4] = {firstX, firstX + step, firstX + 2 * step,
                                firstX + 3 * step};
    return vcvtq_f32_s32(vld1q_s32(columns));
  }

  static Floats Add(Floats a, Floats b) { return vaddq_f32(a, b); }
  static Floats Sub(Floats a, Floats b) { return vsubq_f32(a, b); }
  static Floats Mul(Floats a, Floats b) { return vmulq_f32(a, b); }
  static Floats Div(Floats a, Floats b) { return vdivq_f32(a, b); }
  static Ints ClampedTrunc(Floats v, Limit limit) {
    return neon_lanes::ClampedTrunc4(v, limit);
  }

  static void StoreInts(int32_t* out, Ints v) { vst1q_s32(out, v); }
  static void StoreBytes(Ints v, uint8_t* out) { neon_lanes::StoreBytes4(v, out); }
  static void StoreFloats(float* out, Floats v) { vst1q_f32(out, v); }

  static Widened Widen(const uint8_t* bytes) {
    return neon_lanes::WidenBytes4(bytes);
  }

  static Floats CrossFade(Widened to, Widened from, Floats mix, Share fromShare) {
    const float32x4_t toPart = vmulq_f32(vcvtq_f32_u32(to), mix);
    const float32x4_t fromValue = vcvtq_f32_u32(from);  // exact: 0 to 255
    const float64x2_t low =
        vaddq_f64(vcvt_f64_f32(vget_low_f32(toPart)),
                  vmulq_f64(fromShare, vcvt_f64_f32(vget_low_f32(fromValue))));
    const float64x2_t high =
        vaddq_f64(vcvt_high_f64_f32(toPart),
                  vmulq_f64(fromShare, vcvt_high_f64_f32(fromValue)));
    return vcvt_high_f32_f64(vcvt_f32_f64(low), high);
  }

  // (The loop becomes vector shifts and widening products.)
  static void FadedIndices(const int32_t* cols, const int32_t* rows, int32_t shift,
                           ptrdiff_t width, ptrdiff_t* at) {
    zoom_loops::FadedIndicesLoop(cols, rows, shift, width, at);
  }

  // Pairs (first, second) of lanes 0 1 and 2 3, then parted.
  static void Pairs(const float* faded, const ptrdiff_t at[4], Floats* first,
                    Floats* second) {
    const float32x4_t low =
        vcombine_f32(vld1_f32(faded + 2 * at[0]), vld1_f32(faded + 2 * at[1]));
    const float32x4_t high =
        vcombine_f32(vld1_f32(faded + 2 * at[2]), vld1_f32(faded + 2 * at[3]));
    *first = vuzp1q_f32(low, high);
    *second = vuzp2q_f32(low, high);
  }

  static void StoreInterleaved(float* out, Floats first, Floats second) {
    float32x4x2_t pair;
    pair.val[0] = first;
    pair.val[1] = second;
    vst2q_f32(out, pair);  // first, second, first, ...
  }
};

}  // namespace

void UseZoomBlurNeon(KernelTable* table) {
  table->zoomPackedRun = zoom_loops::PackedRun<NeonLanes>;
  table->zoomFadedRuns = zoom_loops::FadedRuns<NeonLanes>;
  table->zoomFadePlaneRow = zoom_loops::FadePlaneRow<NeonLanes>;
  table->zoomFadePlanePairRow = zoom_loops::FadePlanePairRow<NeonLanes>;
}

}  // namespace erasefx
