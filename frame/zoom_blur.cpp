/*
 * Draws runs of zoom-blurred, cross-faded pixels: each output byte is a weighted average of
 * samples taken along the line from its pixel towards the blur centre. A table built on first use
 * holds the sample offsets and weights for every jitter step, and the position code and the pixel
 * loops share it. Planar and packed sources can be faded sample by sample, or planes can be faded
 * once into floats by the fade functions, which must run before the faded runs read them. Each run
 * lets a vector kernel draw its leading pixels where the build and processor offer one, and the
 * plain loops finish from the count it returns.
 */
#include "frame/zoom_blur.h"

#include <algorithm>
#include <climits>

#include "frame/counts.h"
#include "frame/cpu.h"
#include "frame/packed.h"
#include "frame/zoom_blur_lanes.h"

namespace erasefx {
namespace {

// Truncates the weighted mean rather than rounding it: a sum of 509.8 over a weight of 2 gives
// 254.9 and so 254.
uint8_t Average(float sum, float weightSum) {
  return static_cast<uint8_t>(
      ClampInt(TruncToInt32(static_cast<double>(sum / weightSum)), 0, 255));
}

// weightSum[n][r] is the running total of the first n weights of jitter step r, so a pixel with n
// samples finds its divisor in one lookup; row 0 is the empty sum. offsetsOf repeats the offsets
// with the indices swapped, which puts all offsets of one jitter step side by side.
ZoomJitterTable MakeJitterTable() {
  ZoomJitterTable table{};
  for (int32_t r = 0; r < kZoomJitterSteps; ++r) {
    float sum = 0;
    table.weightSum[0][r] = sum;
    for (int32_t j = 0; j < kZoomMaxSamples; ++j) {
      const float o = ZoomOffset(j, r);
      const float w = ZoomWeight(o);
      table.offset[j][r] = o;
      table.weight[j][r] = w;
      table.offsetsOf[r][j] = o;
      sum += w;
      table.weightSum[j + 1][r] = sum;
    }
  }
  return table;
}

// Draws pixel k of a run in up to two planes that share their sample positions. x and y are
// full-picture coordinates, while k only picks the output byte, so the two differ whenever the run
// has a step or a first column.
void PlainPlanarPixel(const ZoomBlurCall& call, const ZoomPlanes& planes, int32_t y,
                      int32_t x, int32_t r, int32_t k) {
  float sums[2] = {0, 0};
  for (int32_t j = 0; j < call.samples; ++j) {
    const ZoomSamplePosition s = ZoomSampleOf(call, x, y, r, j);
    // Positions are found at full size and then shifted down to the plane's own resolution: with
    // shift 1, row 5 and column 9 read plane row 2 and column 4. Widening before the
    // multiplication keeps large planes from overflowing 32 bits.
    const ptrdiff_t offset =
        static_cast<ptrdiff_t>(s.row >> planes.shift) * planes.stride +
        (s.col >> planes.shift);
    for (int32_t p = 0; p < planes.count; ++p) {
      // Fades the two pictures first and weights the result after. The samples are added in rising
      // j, the order in which the table summed the weights.
      sums[p] += ZoomCrossFade(call, planes.to[p][offset], planes.from[p][offset]) *
                 s.weight;
    }
  }
  const float weightSum = ZoomJitterValues().weightSum[call.samples][r];
  for (int32_t p = 0; p < planes.count; ++p) {
    planes.out[p][k] = Average(sums[p], weightSum);
  }
}

// The packed counterpart of PlainPlanarPixel: the samples are whole pixels at full resolution, and
// all bytes of a pixel, the last included, are averaged alike. Here target already points at the
// output pixel.
void PlainPackedPixel(const ZoomBlurCall& call, const uint8_t* to,
                      const uint8_t* from, size_t rowSize, int32_t y, int32_t x,
                      int32_t r, uint8_t* target) {
  float sums[kBytesPerPixel] = {};
  for (int32_t j = 0; j < call.samples; ++j) {
    const ZoomSamplePosition s = ZoomSampleOf(call, x, y, r, j);
    const size_t offset = rowSize * static_cast<size_t>(s.row) +
                          static_cast<size_t>(s.col) * kBytesPerPixel;
    for (int32_t c = 0; c < kBytesPerPixel; ++c) {
      sums[c] += ZoomCrossFade(call, to[offset + c], from[offset + c]) * s.weight;
    }
  }
  const float weightSum = ZoomJitterValues().weightSum[call.samples][r];
  for (int32_t c = 0; c < kBytesPerPixel; ++c) {
    target[c] = Average(sums[c], weightSum);
  }
}

// Averages values that ZoomFadePlane or ZoomFadePlanePair has already cross-faded, so a sample
// costs one read and one product per plane.
void PlainFadedPixel(const ZoomBlurCall& call, const ZoomFadedPlanes& planes,
                     int32_t y, int32_t x, int32_t r, int32_t k) {
  float sums[2] = {0, 0};
  for (int32_t j = 0; j < call.samples; ++j) {
    const ZoomSamplePosition s = ZoomSampleOf(call, x, y, r, j);
    // The planes are interleaved, with no padding between rows: for width 4 and count 2, row 1,
    // column 3 starts at (4 + 3) * 2 = 14, and the second plane's value is at 15.
    const ptrdiff_t at =
        (static_cast<ptrdiff_t>(s.row >> planes.shift) * planes.width +
         (s.col >> planes.shift)) *
        planes.count;
    for (int32_t p = 0; p < planes.count; ++p) {
      sums[p] += planes.faded[at + p] * s.weight;
    }
  }
  const float weightSum = ZoomJitterValues().weightSum[call.samples][r];
  for (int32_t p = 0; p < planes.count; ++p) {
    planes.out[p][k] = Average(sums[p], weightSum);
  }
}

#if defined(ERASEFX_ZOOM_BLUR_LANES)
// The kernels that draw a run: the active level's, SSE2 where this build
// has no AVX2 kernels or where the AVX2 kernels' 32-bit offsets would not
// reach every byte.
enum class Kernels { kPlain, kSse2, kAvx2 };

// The offset limit matters only to AVX2; a run that exceeds it drops to SSE2, not to the plain
// code.
Kernels KernelsFor(bool offsetsFitInt32) {
  const SimdLevel level = ActiveSimdLevel();
  if (level == SimdLevel::kPlain) return Kernels::kPlain;
#if defined(ERASEFX_ZOOM_BLUR_AVX2)
  if (level == SimdLevel::kAvx2 && offsetsFitInt32) return Kernels::kAvx2;
#else
  (void)offsetsFitInt32;
#endif
  return Kernels::kSse2;
}

// The AVX2 kernels address bytes with 32-bit offsets.
bool WithinInt32(int64_t bytes) { return bytes <= INT32_MAX; }

// Tests the end of the last sampled byte, counted from the start of the plane. A height of 1080
// with shift 1 has last row 539, so the end is 539 * stride + lastCol + 1. A negative stride is
// refused because this bound only describes rows that lie after the first.
bool PlanesFitInt32(const ZoomBlurCall& call, const ZoomPlanes& planes) {
  const int64_t lastRow = (call.height - 1) >> planes.shift;
  const int64_t lastCol = (call.width - 1) >> planes.shift;
  return planes.stride >= 0 && WithinInt32(lastRow * planes.stride + lastCol + 1);
}
#endif

}  // namespace

// Turns a jitter step into hundredths of a sample spacing. The product is taken in double and then
// rounded to float; changing where the rounding falls could change the table's last bits.
float ZoomJitter(int32_t r) {
  return static_cast<float>(static_cast<double>(r) * 0.01);
}

float ZoomOffset(int32_t j, int32_t r) {
  const float sum = static_cast<float>(j) + ZoomJitter(r);
  return static_cast<float>(static_cast<double>(sum) * 0.1);
}

// A parabola that is 0 at offsets 0 and 1 and peaks at 1 for offset 0.5, so the middle samples
// count most. Offset 0.35 gives (0.35 - 0.1225) * 4 = 0.91.
float ZoomWeight(float offset) {
  const float difference = offset - offset * offset;
  return static_cast<float>(static_cast<double>(difference) * 4.0);
}

// The local static is built on the first call, and the language guarantees that concurrent first
// calls build it once.
const ZoomJitterTable& ZoomJitterValues() {
  static const ZoomJitterTable table = MakeJitterTable();
  return table;
}

// The position is held inside the picture: for a blur centre inside it the
// clamp changes nothing, since every sample lies between the pixel and the
// centre.
ZoomSamplePosition ZoomSampleOf(const ZoomBlurCall& call, int32_t x, int32_t y,
                                int32_t r, int32_t j) {
  const ZoomJitterTable& table = ZoomJitterValues();
  const float o = table.offset[j][r];
  const float dx = call.centreX - static_cast<float>(x);
  // H * 0.5 - y is exact in float and in double for every size drawn.
  const float dy = static_cast<float>(static_cast<double>(call.height) * 0.5 -
                                      static_cast<double>(y));
  // Moves the pixel towards the centre by the share o * blur of its distance: x = 100, centre 300,
  // o = 0.5 and blur 0.4 give 0.5 * 200 * 0.4 + 100 = 140. ZoomSamplesInside repeats these
  // expressions, so a change to their order or precision must be made in both.
  const float tx = o * dx * call.blur + static_cast<float>(x);
  const float ty = o * dy * call.blur + static_cast<float>(y);
  return ZoomSamplePosition{ClampInt(TruncToInt32(static_cast<double>(tx)), 0,
                                     call.width - 1),
                            ClampInt(TruncToInt32(static_cast<double>(ty)), 0,
                                     call.height - 1),
                            table.weight[j][r]};
}

// Tells whether the clamps in ZoomSampleOf would leave every sample of the picture unchanged. For
// a fixed pixel the position moves in one direction as the offset grows, even after rounding, so
// testing the least and greatest offsets covers those between them.
bool ZoomSamplesInside(const ZoomBlurCall& call) {
  // Past 2^24 the sizes are no longer exact floats.
  constexpr int32_t kExact = 1 << 24;
  // The sample count is checked before it bounds any table index, and a count of at least 1 makes
  // the starting entry below a real sample.
  if (call.width < 1 || call.height < 1 || call.width > kExact ||
      call.height > kExact || call.samples < 1 || call.samples > kZoomMaxSamples) {
    return false;
  }
  const ZoomJitterTable& table = ZoomJitterValues();
  float least = table.offset[0][0];
  float greatest = least;
  for (int32_t j = 0; j < call.samples; ++j) {
    for (int32_t r = 0; r < kZoomJitterSteps; ++r) {
      least = std::min(least, table.offset[j][r]);
      greatest = std::max(greatest, table.offset[j][r]);
    }
  }
  const float bounds[2] = {least, greatest};
  // A position p truncates into [0, n - 1], where the clamp leaves it, for
  // -1 < p < n. The same products and sums as ZoomSampleOf; a NaN fails.
  const float width = static_cast<float>(call.width);
  const float height = static_cast<float>(call.height);
  // The horizontal position depends on x alone and the vertical one on y alone, so one pass over
  // the columns and one over the rows stand for every pixel.
  for (int32_t x = 0; x < call.width; ++x) {
    const float dx = call.centreX - static_cast<float>(x);
    for (float o : bounds) {
      const float tx = o * dx * call.blur + static_cast<float>(x);
      if (!(tx > -1.0f && tx < width)) return false;
    }
  }
  for (int32_t y = 0; y < call.height; ++y) {
    const float dy = static_cast<float>(static_cast<double>(call.height) * 0.5 -
                                        static_cast<double>(y));
    for (float o : bounds) {
      const float ty = o * dy * call.blur + static_cast<float>(y);
      if (!(ty > -1.0f && ty < height)) return false;
    }
  }
  return true;
}

float ZoomCrossFade(const ZoomBlurCall& call, uint8_t to, uint8_t from) {
  const float toPart = static_cast<float>(to) * call.mix;
  return static_cast<float>(static_cast<double>(toPart) +
                            call.fromShare * static_cast<double>(from));
}

void ZoomBlurPlanarRun(const ZoomBlurCall& call, const ZoomPlanes& planes, int32_t y,
                       int32_t firstX, int32_t step, int32_t count,
                       const uint8_t* jitter) {
  int32_t done = 0;
#if defined(ERASEFX_ZOOM_BLUR_LANES)
  switch (KernelsFor(PlanesFitInt32(call, planes))) {
#if defined(ERASEFX_ZOOM_BLUR_AVX2)
    case Kernels::kAvx2:
      done = zoom_lanes::PlanarRunAvx2(call, planes, y, firstX, step, count, jitter);
      break;
#endif
    case Kernels::kSse2:
      done = zoom_lanes::PlanarRunSse2(call, planes, y, firstX, step, count, jitter);
      break;
    default: break;
  }
#endif
  // Continues at the first pixel the kernel left: if it returned 16 for a count of 21, k runs from
  // 16 to 20. With no kernel, done is 0 and the whole run is drawn here.
  for (int32_t k = done; k < count; ++k) {
    PlainPlanarPixel(call, planes, y, firstX + k * step, jitter[k], k);
  }
}

// Stores the fade as unrounded floats, so rounding to bytes happens only once, in Average. The
// source rows are stride bytes apart, but the output rows follow each other every width floats, as
// PlainFadedPixel expects for a single plane.
void ZoomFadePlane(const ZoomBlurCall& call, const uint8_t* to, const uint8_t* from,
                   ptrdiff_t stride, int32_t width, int32_t rows, float* faded) {
#if defined(ERASEFX_ZOOM_BLUR_LANES)
  const Kernels kernels = KernelsFor(true);  // rows are read one by one
#endif
  for (int32_t y = 0; y < rows; ++y) {
    const uint8_t* toRow = to + stride * y;
    const uint8_t* fromRow = from + stride * y;
    float* fadedRow = faded + static_cast<ptrdiff_t>(width) * y;
    int32_t done = 0;
#if defined(ERASEFX_ZOOM_BLUR_LANES)
    switch (kernels) {
#if defined(ERASEFX_ZOOM_BLUR_AVX2)
      case Kernels::kAvx2:
        done = zoom_lanes::FadePlaneRowAvx2(call, toRow, fromRow, width, fadedRow);
        break;
#endif
      case Kernels::kSse2:
        done = zoom_lanes::FadePlaneRowSse2(call, toRow, fromRow, width, fadedRow);
        break;
      default: break;
    }
#endif
    for (int32_t x = done; x < width; ++x) {
      fadedRow[x] = ZoomCrossFade(call, toRow[x], fromRow[x]);
    }
  }
}

// Fades two planes of equal size and stride into one buffer, alternating first and second values.
// This is the layout the faded runs read when count is 2, and it needs 2 * width * rows floats.
void ZoomFadePlanePair(const ZoomBlurCall& call, const uint8_t* toFirst,
                       const uint8_t* fromFirst, const uint8_t* toSecond,
                       const uint8_t* fromSecond, ptrdiff_t stride, int32_t width,
                       int32_t rows, float* faded) {
#if defined(ERASEFX_ZOOM_BLUR_LANES)
  const Kernels kernels = KernelsFor(true);  // rows are read one by one
#endif
  for (int32_t y = 0; y < rows; ++y) {
    const ptrdiff_t row = stride * y;
    float* fadedRow = faded + 2 * static_cast<ptrdiff_t>(width) * y;
    int32_t done = 0;
#if defined(ERASEFX_ZOOM_BLUR_LANES)
    switch (kernels) {
#if defined(ERASEFX_ZOOM_BLUR_AVX2)
      case Kernels::kAvx2:
        done = zoom_lanes::FadePlanePairRowAvx2(call, toFirst + row, fromFirst + row,
                                                toSecond + row, fromSecond + row,
                                                width, fadedRow);
        break;
#endif
      case Kernels::kSse2:
        done = zoom_lanes::FadePlanePairRowSse2(call, toFirst + row, fromFirst + row,
                                                toSecond + row, fromSecond + row,
                                                width, fadedRow);
        break;
      default: break;
    }
#endif
    for (int32_t x = done; x < width; ++x) {
      fadedRow[2 * x] = ZoomCrossFade(call, toFirst[row + x], fromFirst[row + x]);
      fadedRow[2 * x + 1] =
          ZoomCrossFade(call, toSecond[row + x], fromSecond[row + x]);
    }
  }
}

void ZoomBlurFadedRun(const ZoomBlurCall& call, const ZoomFadedPlanes& planes,
                      int32_t y, int32_t firstX, int32_t step, int32_t count,
                      const uint8_t* jitter) {
  // A single run is passed on as a block of one row. The plain loop multiplies the row, jitter and
  // output strides by a row index of 0, so they are not filled in here.
  ZoomRuns runs;
  runs.firstY = y;
  runs.rows = 1;
  runs.firstX = firstX;
  runs.step = step;
  runs.count = count;
  runs.jitter = jitter;
  runs.out[0] = planes.out[0];
  runs.out[1] = planes.out[1];
  ZoomBlurFadedRuns(call, planes, runs);
}

void ZoomBlurFadedRuns(const ZoomBlurCall& call, const ZoomFadedPlanes& planes,
                       const ZoomRuns& runs) {
  int32_t done = 0;  // of every row
#if defined(ERASEFX_ZOOM_BLUR_LANES)
  // Counts floats, not bytes, because the AVX2 kernel indexes whole floats. Height 1080, shift 1,
  // width 960 and count 2 give (539 * 960 + 960) * 2 = 1036800.
  const int64_t floats =
      (static_cast<int64_t>((call.height - 1) >> planes.shift) * planes.width +
       planes.width) *
      planes.count;
  const Kernels kernels = KernelsFor(WithinInt32(floats));
#if defined(ERASEFX_ZOOM_BLUR_AVX2)
  if (kernels == Kernels::kAvx2)
    done = zoom_lanes::FadedRunsAvx2(call, planes, runs);
#endif
#endif
  // A copy whose output pointers are aimed at each row in turn; the faded source and its layout
  // stay the same for all rows.
  ZoomFadedPlanes row = planes;
  for (int32_t i = 0; i < runs.rows; ++i) {
    const int32_t y = runs.firstY + i * runs.rowStep;
    const uint8_t* jitter = runs.jitter + i * runs.jitterStride;
    for (int32_t p = 0; p < planes.count; ++p) {
      row.out[p] = runs.out[p] + i * runs.outStride;
    }
    // AVX2 has drawn the same number of leading pixels in every row before this loop starts, while
    // SSE2 works row by row and replaces the count, which is still 0 in that case.
    int32_t rowDone = done;
#if defined(ERASEFX_ZOOM_BLUR_LANES)
    if (kernels == Kernels::kSse2) {
      rowDone = zoom_lanes::FadedRunSse2(call, row, y, runs.firstX, runs.step,
                                         runs.count, jitter);
    }
#endif
    for (int32_t k = rowDone; k < runs.count; ++k) {
      PlainFadedPixel(call, row, y, runs.firstX + k * runs.step, jitter[k], k);
    }
  }
}

void ZoomBlurPackedRun(const ZoomBlurCall& call, const uint8_t* to,
                       const uint8_t* from, size_t rowSize, int32_t y,
                       int32_t firstX, int32_t count, const uint8_t* jitter,
                       uint8_t* out) {
  int32_t done = 0;
#if defined(ERASEFX_ZOOM_BLUR_LANES)
  // Uses the full size of one image as the limit, since a sample may fall in any row; both images
  // share rowSize and height.
  const int64_t imageBytes =
      static_cast<int64_t>(rowSize) * static_cast<int64_t>(call.height);
  switch (KernelsFor(WithinInt32(imageBytes))) {
#if defined(ERASEFX_ZOOM_BLUR_AVX2)
    case Kernels::kAvx2:
      done = zoom_lanes::PackedRunAvx2(call, to, from, rowSize, y, firstX, count,
                                       jitter, out);
      break;
#endif
    case Kernels::kSse2:
      done = zoom_lanes::PackedRunSse2(call, to, from, rowSize, y, firstX, count,
                                       jitter, out);
      break;
    default: break;
  }
#endif
  // Packed pixels are adjacent, so the column advances by 1 and the output by kBytesPerPixel for
  // each k.
  for (int32_t k = done; k < count; ++k) {
    PlainPackedPixel(call, to, from, rowSize, y, firstX + k, jitter[k],
                     out + static_cast<size_t>(k) * kBytesPerPixel);
  }
}

}  // namespace erasefx
