// The zoom-blur kernels of kernels/zoom_blur.h in WebAssembly's 128-bit
// vectors, four lanes. Lanes run across pixels for the sample positions and
// the planar averages, and across a packed pixel's four bytes for its
// averages. Each lane does exactly the plain code's IEEE operations in its
// order: float products and sums where it has them, the cross-fade's
// widening and double sum, one float division per average, and no fused
// or approximate instruction (WebAssembly has none in this set).
#include <wasm_simd128.h>

#include <cstring>

#include "kernels/table.h"
#include "kernels/zoom_blur.h"

namespace erasefx::zoom_simd128 {
namespace {

// ClampInt(TruncToInt32(v), 0, limit) lane by lane: the saturating
// truncation gives 0 for a NaN and the int32 limits for values beyond
// them, as the saturating helper does; the integer clamp then holds it to
// 0 .. limit (a whole number, so clamping after the truncation equals
// clamping before it).
inline v128_t ClampedTrunc4(v128_t v, v128_t limit) {
  return wasm_i32x4_max(wasm_i32x4_min(wasm_i32x4_trunc_sat_f32x4(v), limit),
                        wasm_i32x4_splat(0));
}

// Four results of 0 to 255 as four bytes.
inline void StoreBytes4(v128_t values, uint8_t* out) {
  const v128_t words = wasm_i16x8_narrow_i32x4(values, values);
  const v128_t bytes = wasm_u8x16_narrow_i16x8(words, words);
  const int32_t four = wasm_i32x4_extract_lane(bytes, 0);
  std::memcpy(out, &four, 4);
}

// to * mix in float, widened; (1 - mix) * from in double; the double sum
// rounded to float.
inline v128_t CrossFade4(v128_t to, v128_t from, v128_t mix, v128_t fromShare) {
  const v128_t toPart = wasm_f32x4_mul(wasm_f32x4_convert_i32x4(to), mix);
  const v128_t toLow = wasm_f64x2_promote_low_f32x4(toPart);
  const v128_t toHigh =
      wasm_f64x2_promote_low_f32x4(wasm_i32x4_shuffle(toPart, toPart, 2, 3, 0, 1));
  const v128_t fromLow = wasm_f64x2_convert_low_i32x4(from);
  const v128_t fromHigh =
      wasm_f64x2_convert_low_i32x4(wasm_i32x4_shuffle(from, from, 2, 3, 0, 1));
  const v128_t low = wasm_f32x4_demote_f64x2_zero(
      wasm_f64x2_add(toLow, wasm_f64x2_mul(fromShare, fromLow)));
  const v128_t high = wasm_f32x4_demote_f64x2_zero(
      wasm_f64x2_add(toHigh, wasm_f64x2_mul(fromShare, fromHigh)));
  return wasm_i32x4_shuffle(low, high, 0, 1, 4, 5);
}

inline v128_t Average4(v128_t sum, v128_t weightSum) {
  return ClampedTrunc4(wasm_f32x4_div(sum, weightSum), wasm_i32x4_splat(255));
}

// The values every lane of a row shares.
struct RowValues4 {
  v128_t centreX, blur, mix, y, dy, colLimit, rowLimit, fromShare;
};

RowValues4 RowValuesOf4(const ZoomBlurCall& call, int32_t y) {
  RowValues4 v;
  v.centreX = wasm_f32x4_splat(call.centreX);
  v.blur = wasm_f32x4_splat(call.blur);
  v.mix = wasm_f32x4_splat(call.mix);
  v.y = wasm_f32x4_splat(static_cast<float>(y));
  v.dy = wasm_f32x4_splat(static_cast<float>(static_cast<double>(call.height) * 0.5 -
                                             static_cast<double>(y)));
  v.colLimit = wasm_i32x4_splat(call.width - 1);
  v.rowLimit = wasm_i32x4_splat(call.height - 1);
  v.fromShare = wasm_f64x2_splat(call.fromShare);
  return v;
}

inline v128_t Gather4(const float* values, const uint8_t* r) {
  return wasm_f32x4_make(values[r[0]], values[r[1]], values[r[2]], values[r[3]]);
}

// Columns and rows of sample j of four pixels at columns x with draws r.
inline void Positions4(const RowValues4& v, const ZoomJitterTable& table, int32_t j,
                       const uint8_t* r, v128_t x, v128_t* cols, v128_t* rows) {
  const v128_t o = Gather4(table.offset[j], r);
  const v128_t dx = wasm_f32x4_sub(v.centreX, x);
  const v128_t tx = wasm_f32x4_add(wasm_f32x4_mul(wasm_f32x4_mul(o, dx), v.blur), x);
  const v128_t ty =
      wasm_f32x4_add(wasm_f32x4_mul(wasm_f32x4_mul(o, v.dy), v.blur), v.y);
  *cols = ClampedTrunc4(tx, v.colLimit);
  *rows = ClampedTrunc4(ty, v.rowLimit);
}

inline v128_t Columns4(int32_t firstX, int32_t step) {
  return wasm_f32x4_convert_i32x4(
      wasm_i32x4_make(firstX, firstX + step, firstX + 2 * step, firstX + 3 * step));
}

// Four bytes as four 32-bit lanes.
inline v128_t ByteLanes(const uint8_t* bytes) {
  return wasm_u32x4_extend_low_u16x8(
      wasm_u16x8_extend_low_u8x16(wasm_v128_load32_zero(bytes)));
}

int32_t FadedRunRow(const ZoomBlurCall& call, const ZoomFadedPlanes& planes,
                    int32_t y, int32_t firstX, int32_t step, int32_t count,
                    const uint8_t* jitter, uint8_t* const* out) {
  const ZoomJitterTable& table = ZoomJitterValues();
  const RowValues4 v = RowValuesOf4(call, y);
  const float* faded = planes.faded;
  int32_t k = 0;
  for (; k + 4 <= count; k += 4) {
    const uint8_t* r = jitter + k;
    const v128_t x = Columns4(firstX + k * step, step);
    v128_t sums[2] = {wasm_f32x4_splat(0.0f), wasm_f32x4_splat(0.0f)};
    for (int32_t j = 0; j < call.samples; ++j) {
      v128_t cols, rows;
      Positions4(v, table, j, r, x, &cols, &rows);
      ptrdiff_t at[4];
      at[0] =
          static_cast<ptrdiff_t>(wasm_i32x4_extract_lane(rows, 0) >> planes.shift) *
              planes.width +
          (wasm_i32x4_extract_lane(cols, 0) >> planes.shift);
      at[1] =
          static_cast<ptrdiff_t>(wasm_i32x4_extract_lane(rows, 1) >> planes.shift) *
              planes.width +
          (wasm_i32x4_extract_lane(cols, 1) >> planes.shift);
      at[2] =
          static_cast<ptrdiff_t>(wasm_i32x4_extract_lane(rows, 2) >> planes.shift) *
              planes.width +
          (wasm_i32x4_extract_lane(cols, 2) >> planes.shift);
      at[3] =
          static_cast<ptrdiff_t>(wasm_i32x4_extract_lane(rows, 3) >> planes.shift) *
              planes.width +
          (wasm_i32x4_extract_lane(cols, 3) >> planes.shift);
      const v128_t weight = Gather4(table.weight[j], r);
      if (planes.count == 2) {
        const v128_t first = wasm_f32x4_make(faded[2 * at[0]], faded[2 * at[1]],
                                             faded[2 * at[2]], faded[2 * at[3]]);
        const v128_t second =
            wasm_f32x4_make(faded[2 * at[0] + 1], faded[2 * at[1] + 1],
                            faded[2 * at[2] + 1], faded[2 * at[3] + 1]);
        sums[0] = wasm_f32x4_add(sums[0], wasm_f32x4_mul(first, weight));
        sums[1] = wasm_f32x4_add(sums[1], wasm_f32x4_mul(second, weight));
      } else {
        const v128_t fade =
            wasm_f32x4_make(faded[at[0]], faded[at[1]], faded[at[2]], faded[at[3]]);
        sums[0] = wasm_f32x4_add(sums[0], wasm_f32x4_mul(fade, weight));
      }
    }
    const v128_t weightSum = Gather4(table.weightSum[call.samples], r);
    for (int32_t p = 0; p < planes.count; ++p) {
      StoreBytes4(Average4(sums[p], weightSum), out[p] + k);
    }
  }
  return k;
}

int32_t FadedRuns(const ZoomBlurCall& call, const ZoomFadedPlanes& planes,
                  const ZoomRuns& runs) {
  int32_t done = 0;  // the same for every row: the whole groups of lanes
  for (int32_t i = 0; i < runs.rows; ++i) {
    uint8_t* out[2] = {runs.out[0] + i * runs.outStride,
                       runs.out[1] + i * runs.outStride};
    done =
        FadedRunRow(call, planes, runs.firstY + i * runs.rowStep, runs.firstX,
                    runs.step, runs.count, runs.jitter + i * runs.jitterStride, out);
  }
  return done;
}

int32_t FadePlaneRow(const ZoomBlurCall& call, const uint8_t* to,
                     const uint8_t* from, int32_t width, float* faded) {
  const v128_t mix = wasm_f32x4_splat(call.mix);
  const v128_t fromShare = wasm_f64x2_splat(call.fromShare);
  int32_t x = 0;
  for (; x + 4 <= width; x += 4) {
    wasm_v128_store(faded + x, CrossFade4(ByteLanes(to + x), ByteLanes(from + x),
                                          mix, fromShare));
  }
  return x;
}

int32_t FadePlanePairRow(const ZoomBlurCall& call, const uint8_t* toFirst,
                         const uint8_t* fromFirst, const uint8_t* toSecond,
                         const uint8_t* fromSecond, int32_t width, float* faded) {
  const v128_t mix = wasm_f32x4_splat(call.mix);
  const v128_t fromShare = wasm_f64x2_splat(call.fromShare);
  int32_t x = 0;
  for (; x + 4 <= width; x += 4) {
    const v128_t first =
        CrossFade4(ByteLanes(toFirst + x), ByteLanes(fromFirst + x), mix, fromShare);
    const v128_t second = CrossFade4(ByteLanes(toSecond + x),
                                     ByteLanes(fromSecond + x), mix, fromShare);
    wasm_v128_store(faded + 2 * x, wasm_i32x4_shuffle(first, second, 0, 4, 1, 5));
    wasm_v128_store(faded + 2 * x + 4,
                    wasm_i32x4_shuffle(first, second, 2, 6, 3, 7));
  }
  return x;
}

// Packed: lanes across a pixel's four bytes.
int32_t PackedRun(const ZoomBlurCall& call, const uint8_t* to, const uint8_t* from,
                  size_t rowSize, int32_t y, int32_t firstX, int32_t count,
                  const uint8_t* jitter, uint8_t* out) {
  const ZoomJitterTable& table = ZoomJitterValues();
  const RowValues4 v = RowValuesOf4(call, y);
  int32_t k = 0;
  for (; k + 4 <= count; k += 4) {
    const uint8_t* r = jitter + k;
    const v128_t x = Columns4(firstX + k, 1);
    size_t at[kZoomMaxSamples][4];
    for (int32_t j = 0; j < call.samples; ++j) {
      v128_t cols, rows;
      Positions4(v, table, j, r, x, &cols, &rows);
      int32_t c[4], w[4];
      wasm_v128_store(c, cols);
      wasm_v128_store(w, rows);
      for (int32_t lane = 0; lane < 4; ++lane) {
        at[j][lane] = rowSize * static_cast<size_t>(w[lane]) +
                      static_cast<size_t>(c[lane]) * 4;
      }
    }
    for (int32_t lane = 0; lane < 4; ++lane) {
      v128_t sum = wasm_f32x4_splat(0.0f);
      for (int32_t j = 0; j < call.samples; ++j) {
        const v128_t fade =
            CrossFade4(ByteLanes(to + at[j][lane]), ByteLanes(from + at[j][lane]),
                       v.mix, v.fromShare);
        sum =
            wasm_f32x4_add(sum, wasm_f32x4_mul(fade, wasm_f32x4_splat(
                                                         table.weight[j][r[lane]])));
      }
      StoreBytes4(Average4(sum,
                           wasm_f32x4_splat(table.weightSum[call.samples][r[lane]])),
                  out + 4 * static_cast<size_t>(k + lane));
    }
  }
  return k;
}

}  // namespace
}  // namespace erasefx::zoom_simd128

namespace erasefx {

void UseZoomBlurSimd128(KernelTable* table) {
  table->zoomPackedRun = zoom_simd128::PackedRun;
  table->zoomFadedRuns = zoom_simd128::FadedRuns;
  table->zoomFadePlaneRow = zoom_simd128::FadePlaneRow;
  table->zoomFadePlanePairRow = zoom_simd128::FadePlanePairRow;
}

}  // namespace erasefx
