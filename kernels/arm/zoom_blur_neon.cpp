// The zoom-blur kernels of kernels/zoom_blur.h in Advanced SIMD, four
// lanes. Lanes run across pixels for the sample positions and the planar
// averages, and across a packed pixel's four bytes for its averages. Each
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

namespace erasefx {
namespace {

using neon_lanes::ClampedTrunc4;
using neon_lanes::StoreBytes4;
using neon_lanes::WidenBytes4;

// to * mix in float, widened; (1 - mix) * from in double; the double sum
// rounded to float.
inline float32x4_t CrossFade4(uint32x4_t to, uint32x4_t from, float32x4_t mix,
                              float64x2_t fromShare) {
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

inline int32x4_t Average4(float32x4_t sum, float32x4_t weightSum) {
  return ClampedTrunc4(vdivq_f32(sum, weightSum), vdupq_n_s32(255));
}

// The values every lane of a row shares.
struct RowValues4 {
  float32x4_t centreX, blur, mix, y, dy;
  int32x4_t colLimit, rowLimit;
  float64x2_t fromShare;
};

RowValues4 RowValuesOf4(const ZoomBlurCall& call, int32_t y) {
  RowValues4 v;
  v.centreX = vdupq_n_f32(call.centreX);
  v.blur = vdupq_n_f32(call.blur);
  v.mix = vdupq_n_f32(call.mix);
  v.y = vdupq_n_f32(static_cast<float>(y));
  v.dy = vdupq_n_f32(static_cast<float>(static_cast<double>(call.height) * 0.5 -
                                        static_cast<double>(y)));
  v.colLimit = vdupq_n_s32(call.width - 1);
  v.rowLimit = vdupq_n_s32(call.height - 1);
  v.fromShare = vdupq_n_f64(call.fromShare);
  return v;
}

// values[r[0]] .. values[r[3]].
inline float32x4_t Gather4(const float* values, const uint8_t* r) {
  const float picked[4] = {values[r[0]], values[r[1]], values[r[2]], values[r[3]]};
  return vld1q_f32(picked);
}

// Columns and rows of sample j of four pixels at columns x with draws r.
inline void Positions4(const RowValues4& v, const ZoomJitterTable& table, int32_t j,
                       const uint8_t* r, float32x4_t x, int32_t* cols,
                       int32_t* rows) {
  const float32x4_t o = Gather4(table.offset[j], r);
  const float32x4_t dx = vsubq_f32(v.centreX, x);
  const float32x4_t tx = vaddq_f32(vmulq_f32(vmulq_f32(o, dx), v.blur), x);
  const float32x4_t ty = vaddq_f32(vmulq_f32(vmulq_f32(o, v.dy), v.blur), v.y);
  vst1q_s32(cols, ClampedTrunc4(tx, v.colLimit));
  vst1q_s32(rows, ClampedTrunc4(ty, v.rowLimit));
}

inline float32x4_t Columns4(int32_t firstX, int32_t step) {
  const int32_t columns[4] = {firstX, firstX + step, firstX + 2 * step,
                              firstX + 3 * step};
  return vcvtq_f32_s32(vld1q_s32(columns));
}

int32_t FadedRunRow(const ZoomBlurCall& call, const ZoomFadedPlanes& planes,
                    int32_t y, int32_t firstX, int32_t step, int32_t count,
                    const uint8_t* jitter) {
  const ZoomJitterTable& table = ZoomJitterValues();
  const RowValues4 v = RowValuesOf4(call, y);
  const float* faded = planes.faded;
  int32_t k = 0;
  for (; k + 4 <= count; k += 4) {
    const uint8_t* r = jitter + k;
    const float32x4_t x = Columns4(firstX + k * step, step);
    float32x4_t sums[2] = {vdupq_n_f32(0.0f), vdupq_n_f32(0.0f)};
    for (int32_t j = 0; j < call.samples; ++j) {
      int32_t cols[4], rows[4];
      Positions4(v, table, j, r, x, cols, rows);
      ptrdiff_t at[4];
      for (int32_t lane = 0; lane < 4; ++lane) {
        at[lane] =
            static_cast<ptrdiff_t>(rows[lane] >> planes.shift) * planes.width +
            (cols[lane] >> planes.shift);
      }
      const float32x4_t weight = Gather4(table.weight[j], r);
      if (planes.count == 2) {
        // Pairs (first, second) of lanes 0 1 and 2 3, then parted.
        const float32x4_t low =
            vcombine_f32(vld1_f32(faded + 2 * at[0]), vld1_f32(faded + 2 * at[1]));
        const float32x4_t high =
            vcombine_f32(vld1_f32(faded + 2 * at[2]), vld1_f32(faded + 2 * at[3]));
        sums[0] = vaddq_f32(sums[0], vmulq_f32(vuzp1q_f32(low, high), weight));
        sums[1] = vaddq_f32(sums[1], vmulq_f32(vuzp2q_f32(low, high), weight));
      } else {
        const float fade[4] = {faded[at[0]], faded[at[1]], faded[at[2]],
                               faded[at[3]]};
        sums[0] = vaddq_f32(sums[0], vmulq_f32(vld1q_f32(fade), weight));
      }
    }
    const float32x4_t weightSum = Gather4(table.weightSum[call.samples], r);
    for (int32_t p = 0; p < planes.count; ++p) {
      StoreBytes4(Average4(sums[p], weightSum), planes.out[p] + k);
    }
  }
  return k;
}

int32_t FadedRunsNeon(const ZoomBlurCall& call, const ZoomFadedPlanes& planes,
                      const ZoomRuns& runs) {
  int32_t done = 0;  // the same for every row: the whole groups of lanes
  ZoomFadedPlanes row = planes;
  for (int32_t i = 0; i < runs.rows; ++i) {
    for (int32_t p = 0; p < planes.count; ++p) {
      row.out[p] = runs.out[p] + i * runs.outStride;
    }
    done = FadedRunRow(call, row, runs.firstY + i * runs.rowStep, runs.firstX,
                       runs.step, runs.count, runs.jitter + i * runs.jitterStride);
  }
  return done;
}

int32_t FadePlaneRowNeon(const ZoomBlurCall& call, const uint8_t* to,
                         const uint8_t* from, int32_t width, float* faded) {
  const float32x4_t mix = vdupq_n_f32(call.mix);
  const float64x2_t fromShare = vdupq_n_f64(call.fromShare);
  int32_t x = 0;
  for (; x + 4 <= width; x += 4) {
    vst1q_f32(faded + x, CrossFade4(WidenBytes4(to + x), WidenBytes4(from + x), mix,
                                    fromShare));
  }
  return x;
}

int32_t FadePlanePairRowNeon(const ZoomBlurCall& call, const uint8_t* toFirst,
                             const uint8_t* fromFirst, const uint8_t* toSecond,
                             const uint8_t* fromSecond, int32_t width,
                             float* faded) {
  const float32x4_t mix = vdupq_n_f32(call.mix);
  const float64x2_t fromShare = vdupq_n_f64(call.fromShare);
  int32_t x = 0;
  for (; x + 4 <= width; x += 4) {
    float32x4x2_t pair;
    pair.val[0] = CrossFade4(WidenBytes4(toFirst + x), WidenBytes4(fromFirst + x),
                             mix, fromShare);
    pair.val[1] = CrossFade4(WidenBytes4(toSecond + x), WidenBytes4(fromSecond + x),
                             mix, fromShare);
    vst2q_f32(faded + 2 * x, pair);  // interleaved: first, second, first, ...
  }
  return x;
}

int32_t PackedRunNeon(const ZoomBlurCall& call, const uint8_t* to,
                      const uint8_t* from, size_t rowSize, int32_t y, int32_t firstX,
                      int32_t count, const uint8_t* jitter, uint8_t* out) {
  const ZoomJitterTable& table = ZoomJitterValues();
  const RowValues4 v = RowValuesOf4(call, y);
  int32_t k = 0;
  for (; k + 4 <= count; k += 4) {
    const uint8_t* r = jitter + k;
    const float32x4_t x = Columns4(firstX + k, 1);
    size_t at[kZoomMaxSamples][4];
    for (int32_t j = 0; j < call.samples; ++j) {
      int32_t cols[4], rows[4];
      Positions4(v, table, j, r, x, cols, rows);
      for (int32_t lane = 0; lane < 4; ++lane) {
        at[j][lane] = rowSize * static_cast<size_t>(rows[lane]) +
                      static_cast<size_t>(cols[lane]) * 4;
      }
    }
    for (int32_t lane = 0; lane < 4; ++lane) {
      float32x4_t sum = vdupq_n_f32(0.0f);
      for (int32_t j = 0; j < call.samples; ++j) {
        const float32x4_t fade =
            CrossFade4(WidenBytes4(to + at[j][lane]),
                       WidenBytes4(from + at[j][lane]), v.mix, v.fromShare);
        sum = vaddq_f32(sum, vmulq_f32(fade, vdupq_n_f32(table.weight[j][r[lane]])));
      }
      StoreBytes4(Average4(sum, vdupq_n_f32(table.weightSum[call.samples][r[lane]])),
                  out + 4 * static_cast<size_t>(k + lane));
    }
  }
  return k;
}

}  // namespace

void UseZoomBlurNeon(KernelTable* table) {
  table->zoomPackedRun = PackedRunNeon;
  table->zoomFadedRuns = FadedRunsNeon;
  table->zoomFadePlaneRow = FadePlaneRowNeon;
  table->zoomFadePlanePairRow = FadePlanePairRowNeon;
}

}  // namespace erasefx
