// The loops of the four-lane zoom-blur kernels of kernels/zoom_blur.h,
// written once over a lane type that each SIMD level supplies. Lanes run
// across pixels for the sample positions and the planar averages, and
// across a packed pixel's four bytes for its averages. The loops do the
// plain code's IEEE operations in its order; the lane type only says how
// each is spelled.
//
// A lane type L offers, as static members:
//   Floats   four floats;  Ints four int32;  Widened four bytes widened;
//   Limit    the clamp's upper bound as ClampedTrunc takes it;
//   Share    the double that multiplies "from" in the cross-fade;
//   Splat(float), LimitOf(int32_t), ShareOf(double);
//   Make(a, b, c, d) (lane 0 first), Columns(firstX, step): the four
//     columns firstX + k * step as floats;
//   Add, Sub, Mul, Div of two Floats, each one IEEE operation a lane;
//   ClampedTrunc(Floats, Limit): ClampInt(TruncToInt32(v), 0, limit);
//   StoreInts(int32_t*, Ints), StoreBytes(Ints, uint8_t*) (results of 0
//     to 255 as four bytes), StoreFloats(float*, Floats);
//   Widen(const uint8_t*): four bytes as lanes;
//   CrossFade(Widened to, Widened from, Floats mix, Share fromShare):
//     to * mix in float, widened, plus fromShare * from in double, the sum
//     rounded to float;
//   FadedIndices(cols, rows, shift, width, at): FadedIndicesLoop or
//     FadedIndicesByLane, whichever its instructions make faster;
//   Pairs(const float* faded, const ptrdiff_t at[4], Floats* first,
//     Floats* second): the interleaved pairs at faded + 2 * at[k], parted;
//   StoreInterleaved(float*, Floats first, Floats second): eight floats,
//     first and second alternating.
// Each level defines its lane type in an unnamed namespace, so that these
// templates are instantiated apart in every file, each with its own
// instruction set, and no file lends its copy to another.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernels/zoom_blur.h"

namespace erasefx::zoom_loops {

// The values every lane of a row shares.
template <typename L>
struct RowValues {
  typename L::Floats centreX, blur, mix, y, dy;
  typename L::Limit colLimit, rowLimit;
  typename L::Share fromShare;
};

template <typename L>
RowValues<L> RowValuesOf(const ZoomBlurCall& call, int32_t y) {
  RowValues<L> v;
  v.centreX = L::Splat(call.centreX);
  v.blur = L::Splat(call.blur);
  v.mix = L::Splat(call.mix);
  v.y = L::Splat(static_cast<float>(y));
  v.dy = L::Splat(static_cast<float>(static_cast<double>(call.height) * 0.5 -
                                     static_cast<double>(y)));
  v.colLimit = L::LimitOf(call.width - 1);
  v.rowLimit = L::LimitOf(call.height - 1);
  v.fromShare = L::ShareOf(call.fromShare);
  return v;
}

// values[r[0]] .. values[r[3]].
template <typename L>
inline typename L::Floats Gather(const float* values, const uint8_t* r) {
  return L::Make(values[r[0]], values[r[1]], values[r[2]], values[r[3]]);
}

// One float division per average, held to 0 .. 255.
template <typename L>
inline typename L::Ints Average(typename L::Floats sum,
                                typename L::Floats weightSum) {
  return L::ClampedTrunc(L::Div(sum, weightSum), L::LimitOf(255));
}

// Columns and rows of sample j of four pixels at columns x with draws r.
template <typename L>
inline void Positions(const RowValues<L>& v, const ZoomJitterTable& table, int32_t j,
                      const uint8_t* r, typename L::Floats x, int32_t* cols,
                      int32_t* rows) {
  const typename L::Floats o = Gather<L>(table.offset[j], r);
  const typename L::Floats dx = L::Sub(v.centreX, x);
  const typename L::Floats tx = L::Add(L::Mul(L::Mul(o, dx), v.blur), x);
  const typename L::Floats ty = L::Add(L::Mul(L::Mul(o, v.dy), v.blur), v.y);
  L::StoreInts(cols, L::ClampedTrunc(tx, v.colLimit));
  L::StoreInts(rows, L::ClampedTrunc(ty, v.rowLimit));
}

// The indices in a faded plane of four samples (col, row): (row >> shift)
// * width + (col >> shift). Two spellings of the same integers: as a loop,
// which the compiler turns into vector code where the lanes have a
// widening product, and lane by lane, which spares the loop's registers
// where they have none.
inline void FadedIndicesLoop(const int32_t* cols, const int32_t* rows, int32_t shift,
                             ptrdiff_t width, ptrdiff_t* at) {
  for (int32_t lane = 0; lane < 4; ++lane) {
    at[lane] =
        static_cast<ptrdiff_t>(rows[lane] >> shift) * width + (cols[lane] >> shift);
  }
}

inline void FadedIndicesByLane(const int32_t* cols, const int32_t* rows,
                               int32_t shift, ptrdiff_t width, ptrdiff_t* at) {
  at[0] = static_cast<ptrdiff_t>(rows[0] >> shift) * width + (cols[0] >> shift);
  at[1] = static_cast<ptrdiff_t>(rows[1] >> shift) * width + (cols[1] >> shift);
  at[2] = static_cast<ptrdiff_t>(rows[2] >> shift) * width + (cols[2] >> shift);
  at[3] = static_cast<ptrdiff_t>(rows[3] >> shift) * width + (cols[3] >> shift);
}

// One row of ZoomBlurFadedRun in whole groups of four pixels; returns how
// many pixels it drew.
template <typename L>
int32_t FadedRunRow(const ZoomBlurCall& call, const ZoomFadedPlanes& planes,
                    int32_t y, int32_t firstX, int32_t step, int32_t count,
                    const uint8_t* jitter) {
  using Floats = typename L::Floats;
  const ZoomJitterTable& table = ZoomJitterValues();
  const RowValues<L> v = RowValuesOf<L>(call, y);
  const float* faded = planes.faded;
  const ptrdiff_t width = planes.width;
  const int32_t shift = planes.shift;
  int32_t k = 0;
  for (; k + 4 <= count; k += 4) {
    const uint8_t* r = jitter + k;
    const Floats x = L::Columns(firstX + k * step, step);
    Floats sums[2] = {L::Splat(0.0f), L::Splat(0.0f)};
    for (int32_t j = 0; j < call.samples; ++j) {
      int32_t cols[4], rows[4];
      Positions<L>(v, table, j, r, x, cols, rows);
      ptrdiff_t at[4];
      L::FadedIndices(cols, rows, shift, width, at);
      const Floats weight = Gather<L>(table.weight[j], r);
      if (planes.count == 2) {
        Floats first, second;
        L::Pairs(faded, at, &first, &second);
        sums[0] = L::Add(sums[0], L::Mul(first, weight));
        sums[1] = L::Add(sums[1], L::Mul(second, weight));
      } else {
        const Floats fade =
            L::Make(faded[at[0]], faded[at[1]], faded[at[2]], faded[at[3]]);
        sums[0] = L::Add(sums[0], L::Mul(fade, weight));
      }
    }
    const Floats weightSum = Gather<L>(table.weightSum[call.samples], r);
    for (int32_t p = 0; p < planes.count; ++p) {
      L::StoreBytes(Average<L>(sums[p], weightSum), planes.out[p] + k);
    }
  }
  return k;
}

// Every row of the runs; returns how many pixels of each row it drew.
template <typename L>
int32_t FadedRuns(const ZoomBlurCall& call, const ZoomFadedPlanes& planes,
                  const ZoomRuns& runs) {
  int32_t done = 0;  // the same for every row: the whole groups of lanes
  ZoomFadedPlanes row = planes;
  for (int32_t i = 0; i < runs.rows; ++i) {
    for (int32_t p = 0; p < planes.count; ++p) {
      row.out[p] = runs.out[p] + i * runs.outStride;
    }
    done =
        FadedRunRow<L>(call, row, runs.firstY + i * runs.rowStep, runs.firstX,
                       runs.step, runs.count, runs.jitter + i * runs.jitterStride);
  }
  return done;
}

template <typename L>
int32_t FadePlaneRow(const ZoomBlurCall& call, const uint8_t* to,
                     const uint8_t* from, int32_t width, float* faded) {
  const typename L::Floats mix = L::Splat(call.mix);
  const typename L::Share fromShare = L::ShareOf(call.fromShare);
  int32_t x = 0;
  for (; x + 4 <= width; x += 4) {
    L::StoreFloats(faded + x, L::CrossFade(L::Widen(to + x), L::Widen(from + x), mix,
                                           fromShare));
  }
  return x;
}

template <typename L>
int32_t FadePlanePairRow(const ZoomBlurCall& call, const uint8_t* toFirst,
                         const uint8_t* fromFirst, const uint8_t* toSecond,
                         const uint8_t* fromSecond, int32_t width, float* faded) {
  const typename L::Floats mix = L::Splat(call.mix);
  const typename L::Share fromShare = L::ShareOf(call.fromShare);
  int32_t x = 0;
  for (; x + 4 <= width; x += 4) {
    L::StoreInterleaved(faded + 2 * x,
                        L::CrossFade(L::Widen(toFirst + x), L::Widen(fromFirst + x),
                                     mix, fromShare),
                        L::CrossFade(L::Widen(toSecond + x),
                                     L::Widen(fromSecond + x), mix, fromShare));
  }
  return x;
}

// Packed: the positions of four pixels at once, then each pixel's four
// bytes as the lanes.
template <typename L>
int32_t PackedRun(const ZoomBlurCall& call, const uint8_t* to, const uint8_t* from,
                  size_t rowSize, int32_t y, int32_t firstX, int32_t count,
                  const uint8_t* jitter, uint8_t* out) {
  using Floats = typename L::Floats;
  const ZoomJitterTable& table = ZoomJitterValues();
  const RowValues<L> v = RowValuesOf<L>(call, y);
  int32_t k = 0;
  for (; k + 4 <= count; k += 4) {
    const uint8_t* r = jitter + k;
    const Floats x = L::Columns(firstX + k, 1);
    size_t at[kZoomMaxSamples][4];
    for (int32_t j = 0; j < call.samples; ++j) {
      int32_t cols[4], rows[4];
      Positions<L>(v, table, j, r, x, cols, rows);
      for (int32_t lane = 0; lane < 4; ++lane) {
        at[j][lane] = rowSize * static_cast<size_t>(rows[lane]) +
                      static_cast<size_t>(cols[lane]) * 4;
      }
    }
    for (int32_t lane = 0; lane < 4; ++lane) {
      Floats sum = L::Splat(0.0f);
      for (int32_t j = 0; j < call.samples; ++j) {
        const Floats fade =
            L::CrossFade(L::Widen(to + at[j][lane]), L::Widen(from + at[j][lane]),
                         v.mix, v.fromShare);
        sum = L::Add(sum, L::Mul(fade, L::Splat(table.weight[j][r[lane]])));
      }
      L::StoreBytes(Average<L>(sum,
                               L::Splat(table.weightSum[call.samples][r[lane]])),
                    out + 4 * static_cast<size_t>(k + lane));
    }
  }
  return k;
}

}  // namespace erasefx::zoom_loops
