// The zoom-blur kernels of kernels/zoom_blur.h in SSE2, four lanes. Lanes
// run across pixels for the sample positions and the planar averages, and
// across a packed pixel's four bytes for its averages. Each lane does
// exactly the plain code's IEEE operations in its order: float products
// and sums where it has them, the cross-fade's widening and double sum, one
// float division per average, and no fused or approximate instruction.
#include "kernels/table.h"
#include "kernels/x86/zoom_blur_x86.h"

namespace erasefx::zoom_lanes {
namespace {

// ---- SSE2: four lanes --------------------------------------------------------

// to * mix in float, widened; (1 - mix) * from in double; the double sum
// rounded to float.
inline __m128 CrossFade4(__m128i to, __m128i from, __m128 mix, __m128d fromShare) {
  // Only this product is taken in float. Doing it in double as well would round differently from
  // ZoomCrossFade, and the tail pixels drawn by the plain code would no longer match.
  const __m128 toPart = _mm_mul_ps(_mm_cvtepi32_ps(to), mix);
  const __m128d toLow = _mm_cvtps_pd(toPart);
  // The widening conversion reads only the two low lanes, so lanes 2 and 3 are moved down first.
  const __m128d toHigh = _mm_cvtps_pd(_mm_movehl_ps(toPart, toPart));
  const __m128d fromLow = _mm_cvtepi32_pd(from);
  // The shuffle swaps the register's halves for the same reason: the integer conversion also takes
  // only the two low lanes.
  const __m128d fromHigh =
      _mm_cvtepi32_pd(_mm_shuffle_epi32(from, _MM_SHUFFLE(1, 0, 3, 2)));
  const __m128 low = _mm_cvtpd_ps(_mm_add_pd(toLow, _mm_mul_pd(fromShare, fromLow)));
  const __m128 high =
      _mm_cvtpd_ps(_mm_add_pd(toHigh, _mm_mul_pd(fromShare, fromHigh)));
  return _mm_movelh_ps(low, high);
}

// The quotient is truncated, not rounded, so 199.9 stores 199. With one sample and jitter 0 the
// only weight is 0, and the resulting 0 / 0 is a NaN that ClampedTrunc4 turns into 0.
inline __m128i Average4(__m128 sum, __m128 weightSum) {
  return ClampedTrunc4(_mm_div_ps(sum, weightSum), _mm_set1_ps(255.0f));
}

// The values every lane of a row shares.
struct RowValues4 {
  __m128 centreX, blur, mix, y, dy, colLimit, rowLimit;
  __m128d fromShare;
};

// Computed once per row because none of it depends on the column. The vertical centre is half the
// height, while the horizontal one comes from the call: height 5 and row 1 give dy = 2.5 - 1 =
// 1.5.
RowValues4 RowValuesOf4(const ZoomBlurCall& call, int32_t y) {
  RowValues4 v;
  v.centreX = _mm_set1_ps(call.centreX);
  v.blur = _mm_set1_ps(call.blur);
  v.mix = _mm_set1_ps(call.mix);
  v.y = _mm_set1_ps(static_cast<float>(y));
  v.dy = _mm_set1_ps(static_cast<float>(static_cast<double>(call.height) * 0.5 -
                                        static_cast<double>(y)));
  // The limits are the last valid indexes, not the sizes, so a picture one pixel wide sends each
  // sample to column 0.
  v.colLimit = _mm_set1_ps(static_cast<float>(call.width - 1));
  v.rowLimit = _mm_set1_ps(static_cast<float>(call.height - 1));
  v.fromShare = _mm_set1_pd(call.fromShare);
  return v;
}

// Columns and rows of sample j of four pixels at columns x with draws r.
inline void Positions4(const RowValues4& v, const ZoomJitterTable& table, int32_t j,
                       const uint8_t* r, __m128 x, int32_t* cols, int32_t* rows) {
  // The jitter bytes index the table unchecked, so each must be below kZoomJitterSteps, the range
  // MakeJitterTable fills.
  const float* offsets = table.offset[j];
  const __m128 o =
      _mm_setr_ps(offsets[r[0]], offsets[r[1]], offsets[r[2]], offsets[r[3]]);
  const __m128 dx = _mm_sub_ps(v.centreX, x);
  // The grouping ((o * dx) * blur) + x follows the left-to-right order of ZoomSampleOf. Another
  // grouping could round to a neighbouring value and pick a different column after truncation.
  const __m128 tx = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(o, dx), v.blur), x);
  const __m128 ty = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(o, v.dy), v.blur), v.y);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(cols), ClampedTrunc4(tx, v.colLimit));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(rows), ClampedTrunc4(ty, v.rowLimit));
}

inline __m128 Gather4(const float* values, const uint8_t* r) {
  return _mm_setr_ps(values[r[0]], values[r[1]], values[r[2]], values[r[3]]);
}

// The columns are stepped as integers and converted last, so no rounding builds up: firstX 10 and
// step 2 give 10, 12, 14, 16.
inline __m128 Columns4(int32_t firstX, int32_t step) {
  return _mm_cvtepi32_ps(
      _mm_setr_epi32(firstX, firstX + step, firstX + 2 * step, firstX + 3 * step));
}

// The four bytes of a packed pixel as four lanes.
inline __m128i PixelLanes(const uint8_t* bytes) {
  // The copy reads exactly four bytes at any alignment, so it never runs past the last pixel of a
  // row.
  int32_t word;
  std::memcpy(&word, bytes, 4);
  const __m128i zero = _mm_setzero_si128();
  // Interleaving with zero twice widens each byte unsigned, so 200 stays 200. The plane kernels
  // use the same helper for four neighbouring one-byte samples.
  return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero);
}

}  // namespace

// Draws the whole groups of four in one row and returns how many pixels that was. A count of 10
// returns 8, leaving two to the caller; a count below 4 returns 0 and writes nothing.
static int32_t FadedRunSse2Row(const ZoomBlurCall& call,
                               const ZoomFadedPlanes& planes, int32_t y,
                               int32_t firstX, int32_t step, int32_t count,
                               const uint8_t* jitter) {
  const ZoomJitterTable& table = ZoomJitterValues();
  const RowValues4 v = RowValuesOf4(call, y);
  const float* faded = planes.faded;
  int32_t k = 0;
  for (; k + 4 <= count; k += 4) {
    const uint8_t* r = jitter + k;
    const __m128 x = Columns4(firstX + k * step, step);
    // One running sum per plane. The count must be 1 or 2: the branch below treats anything but 2
    // as a single plane and fills only the first sum.
    __m128 sums[2] = {_mm_setzero_ps(), _mm_setzero_ps()};
    for (int32_t j = 0; j < call.samples; ++j) {
      int32_t cols[4], rows[4];
      Positions4(v, table, j, r, x, cols, rows);
      ptrdiff_t at[4];
      for (int32_t lane = 0; lane < 4; ++lane) {
        // Positions are in full-picture pixels, and the shift brings them to the plane's own grid:
        // column 7 with shift 1 reads plane column 3. The row is widened before the multiplication
        // so that a large plane cannot overflow 32 bits.
        at[lane] =
            static_cast<ptrdiff_t>(rows[lane] >> planes.shift) * planes.width +
            (cols[lane] >> planes.shift);
      }
      const __m128 weight = Gather4(table.weight[j], r);
      if (planes.count == 2) {
        // Pairs (first, second) of lanes 0 1 and 2 3, then parted.
        const auto pair = [faded](ptrdiff_t index) {
          return reinterpret_cast<const __m64*>(faded + 2 * index);
        };
        // After both loads, low holds first0, second0, first1, second1, and high holds the same
        // for lanes 2 and 3. The even places then form one plane's four values and the odd places
        // the other's.
        const __m128 low =
            _mm_loadh_pi(_mm_castsi128_ps(_mm_loadl_epi64(
                             reinterpret_cast<const __m128i*>(pair(at[0])))),
                         pair(at[1]));
        const __m128 high =
            _mm_loadh_pi(_mm_castsi128_ps(_mm_loadl_epi64(
                             reinterpret_cast<const __m128i*>(pair(at[2])))),
                         pair(at[3]));
        const __m128 first = _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 second = _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
        // Samples are added in the order of j, because float addition gives different results in
        // another order.
        sums[0] = _mm_add_ps(sums[0], _mm_mul_ps(first, weight));
        sums[1] = _mm_add_ps(sums[1], _mm_mul_ps(second, weight));
      } else {
        const __m128 fade =
            _mm_setr_ps(faded[at[0]], faded[at[1]], faded[at[2]], faded[at[3]]);
        sums[0] = _mm_add_ps(sums[0], _mm_mul_ps(fade, weight));
      }
    }
    // Each lane has its own jitter and therefore its own divisor: the sum of its first
    // call.samples weights.
    const __m128 weightSum = Gather4(table.weightSum[call.samples], r);
    for (int32_t p = 0; p < planes.count; ++p) {
      // Output is dense whatever the step: with step 2, columns 0, 2, 4 and 6 land in bytes 0 to
      // 3.
      StoreBytes4(Average4(sums[p], weightSum), planes.out[p] + k);
    }
  }
  return k;
}

// Returns the number of samples faded, a multiple of four, and leaves the remaining ones for
// ZoomFadePlane to finish.
static int32_t FadePlaneRowSse2(const ZoomBlurCall& call, const uint8_t* to,
                                const uint8_t* from, int32_t width, float* faded) {
  const __m128 mix = _mm_set1_ps(call.mix);
  const __m128d fromShare = _mm_set1_pd(call.fromShare);
  int32_t x = 0;
  for (; x + 4 <= width; x += 4) {
    _mm_storeu_ps(faded + x, CrossFade4(PixelLanes(to + x), PixelLanes(from + x),
                                        mix, fromShare));
  }
  return x;
}

static int32_t FadePlanePairRowSse2(const ZoomBlurCall& call, const uint8_t* toFirst,
                                    const uint8_t* fromFirst,
                                    const uint8_t* toSecond,
                                    const uint8_t* fromSecond, int32_t width,
                                    float* faded) {
  const __m128 mix = _mm_set1_ps(call.mix);
  const __m128d fromShare = _mm_set1_pd(call.fromShare);
  int32_t x = 0;
  for (; x + 4 <= width; x += 4) {
    const __m128 first = CrossFade4(PixelLanes(toFirst + x),
                                    PixelLanes(fromFirst + x), mix, fromShare);
    const __m128 second = CrossFade4(PixelLanes(toSecond + x),
                                     PixelLanes(fromSecond + x), mix, fromShare);
    // Interleaves the planes as first0, second0, first1, second1 and so on, the layout
    // FadedRunSse2Row reads back. Four pixels fill eight floats, hence the doubled index.
    _mm_storeu_ps(faded + 2 * x, _mm_unpacklo_ps(first, second));
    _mm_storeu_ps(faded + 2 * x + 4, _mm_unpackhi_ps(first, second));
  }
  return x;
}

// ---- Packed ------------------------------------------------------------------

int32_t PackedRunSse2(const ZoomBlurCall& call, const uint8_t* to,
                      const uint8_t* from, size_t rowSize, int32_t y, int32_t firstX,
                      int32_t count, const uint8_t* jitter, uint8_t* out) {
  const ZoomJitterTable& table = ZoomJitterValues();
  const RowValues4 v = RowValuesOf4(call, y);
  int32_t k = 0;
  for (; k + 4 <= count; k += 4) {
    const uint8_t* r = jitter + k;
    const __m128 x = Columns4(firstX + k, 1);
    // Holds kZoomMaxSamples entries, so call.samples must not exceed that.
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
      __m128 sum = _mm_setzero_ps();
      for (int32_t j = 0; j < call.samples; ++j) {
        const __m128 fade =
            CrossFade4(PixelLanes(to + at[j][lane]), PixelLanes(from + at[j][lane]),
                       v.mix, v.fromShare);
        // The four bytes of a pixel share one sample and one jitter, so a single weight fills all
        // lanes.
        sum =
            _mm_add_ps(sum, _mm_mul_ps(fade, _mm_set1_ps(table.weight[j][r[lane]])));
      }
      StoreBytes4(Average4(sum, _mm_set1_ps(table.weightSum[call.samples][r[lane]])),
                  out + 4 * static_cast<size_t>(k + lane));
    }
  }
  return k;
}

// The returned count holds for every row because it depends only on runs.count. With no rows it is
// 0.
int32_t FadedRunsSse2(const ZoomBlurCall& call, const ZoomFadedPlanes& planes,
                      const ZoomRuns& runs) {
  int32_t done = 0;  // the same for every row: the whole groups of lanes
  // A copy, so that the output pointers can be moved row by row while the caller's planes stay
  // unchanged.
  ZoomFadedPlanes row = planes;
  for (int32_t i = 0; i < runs.rows; ++i) {
    for (int32_t p = 0; p < planes.count; ++p) {
      row.out[p] = runs.out[p] + i * runs.outStride;
    }
    done =
        FadedRunSse2Row(call, row, runs.firstY + i * runs.rowStep, runs.firstX,
                        runs.step, runs.count, runs.jitter + i * runs.jitterStride);
  }
  return done;
}

}  // namespace erasefx::zoom_lanes

namespace erasefx {

// Replaces the four zoom entries of the table, which must not be null. The drawing functions in
// kernels/zoom_blur.cpp reach these kernels through it.
void UseZoomBlurSse2(KernelTable* table) {
  table->zoomPackedRun = zoom_lanes::PackedRunSse2;
  table->zoomFadedRuns = zoom_lanes::FadedRunsSse2;
  table->zoomFadePlaneRow = zoom_lanes::FadePlaneRowSse2;
  table->zoomFadePlanePairRow = zoom_lanes::FadePlanePairRowSse2;
}

}  // namespace erasefx
