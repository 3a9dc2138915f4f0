// The zoom-blur kernels of kernels/zoom_blur.h in WebAssembly's 128-bit
// vectors, four lanes: the loops of kernels/zoom_blur_lanes.h over them.
// Each lane does exactly the plain code's IEEE operations in its order:
// float products and sums where it has them, the cross-fade's widening and
// double sum, one float division per average, and no fused or approximate
// instruction (WebAssembly has none in this set).
#include <wasm_simd128.h>

#include <cstring>

#include "kernels/table.h"
#include "kernels/zoom_blur.h"
#include "kernels/zoom_blur_lanes.h"

namespace erasefx::zoom_simd128 {
namespace {

struct Simd128Lanes {
  using Floats = v128_t;
  using Ints = v128_t;
  using Widened = v128_t;
  using Limit = v128_t;  // the clamp holds the truncated integers
  using Share = v128_t;

  static Floats Splat(float v) { return wasm_f32x4_splat(v); }
  static Limit LimitOf(int32_t limit) { return wasm_i32x4_splat(limit); }
  static Share ShareOf(double share) { return wasm_f64x2_splat(share); }
  static Floats Make(float a, float b, float c, float d) {
    return wasm_f32x4_make(a, b, c, d);
  }
  static Floats Columns(int32_t firstX, int32_t step) {
    return wasm_f32x4_convert_i32x4(wasm_i32x4_make(firstX, firstX + step,
                                                    firstX + 2 * step,
                                                    firstX + 3 * step));
  }

  static Floats Add(Floats a, Floats b) { return wasm_f32x4_add(a, b); }
  static Floats Sub(Floats a, Floats b) { return wasm_f32x4_sub(a, b); }
  static Floats Mul(Floats a, Floats b) { return wasm_f32x4_mul(a, b); }
  static Floats Div(Floats a, Floats b) { return wasm_f32x4_div(a, b); }

  // ClampInt(TruncToInt32(v), 0, limit) lane by lane: the saturating
  // truncation gives 0 for a NaN and the int32 limits for values beyond
  // them, as the saturating helper does; the integer clamp then holds it to
  // 0 .. limit (a whole number, so clamping after the truncation equals
  // clamping before it).
  static Ints ClampedTrunc(Floats v, Limit limit) {
    return wasm_i32x4_max(wasm_i32x4_min(wasm_i32x4_trunc_sat_f32x4(v), limit),
                          wasm_i32x4_splat(0));
  }

  static void StoreInts(int32_t* out, Ints v) { wasm_v128_store(out, v); }
  // Four results of 0 to 255 as four bytes.
  static void StoreBytes(Ints values, uint8_t* out) {
    const v128_t words = wasm_i16x8_narrow_i32x4(values, values);
    const v128_t bytes = wasm_u8x16_narrow_i16x8(words, words);
    const int32_t four = wasm_i32x4_extract_lane(bytes, 0);
    std::memcpy(out, &four, 4);
  }
  static void StoreFloats(float* out, Floats v) { wasm_v128_store(out, v); }

  // Four bytes as four 32-bit lanes.
  static Widened Widen(const uint8_t* bytes) {
    return wasm_u32x4_extend_low_u16x8(
        wasm_u16x8_extend_low_u8x16(wasm_v128_load32_zero(bytes)));
  }

  static Floats CrossFade(Widened to, Widened from, Floats mix, Share fromShare) {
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

  static void FadedIndices(const int32_t* cols, const int32_t* rows, int32_t shift,
                           ptrdiff_t width, ptrdiff_t* at) {
    zoom_loops::FadedIndicesByLane(cols, rows, shift, width, at);
  }

  static void Pairs(const float* faded, const ptrdiff_t at[4], Floats* first,
                    Floats* second) {
    *first = wasm_f32x4_make(faded[2 * at[0]], faded[2 * at[1]], faded[2 * at[2]],
                             faded[2 * at[3]]);
    *second = wasm_f32x4_make(faded[2 * at[0] + 1], faded[2 * at[1] + 1],
                              faded[2 * at[2] + 1], faded[2 * at[3] + 1]);
  }

  static void StoreInterleaved(float* out, Floats first, Floats second) {
    wasm_v128_store(out, wasm_i32x4_shuffle(first, second, 0, 4, 1, 5));
    wasm_v128_store(out + 4, wasm_i32x4_shuffle(first, second, 2, 6, 3, 7));
  }
};

}  // namespace
}  // namespace erasefx::zoom_simd128

namespace erasefx {

void UseZoomBlurSimd128(KernelTable* table) {
  using zoom_simd128::Simd128Lanes;
  table->zoomPackedRun = zoom_loops::PackedRun<Simd128Lanes>;
  table->zoomFadedRuns = zoom_loops::FadedRuns<Simd128Lanes>;
  table->zoomFadePlaneRow = zoom_loops::FadePlaneRow<Simd128Lanes>;
  table->zoomFadePlanePairRow = zoom_loops::FadePlanePairRow<Simd128Lanes>;
}

}  // namespace erasefx
