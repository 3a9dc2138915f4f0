/*
 * Cross-fades two pictures and blurs the result towards a centre: each output pixel is a weighted
 * average of samples taken along the line from that pixel towards the centre. The packed and faded
 * runs first call a kernel from the table, which returns how many leading pixels it drew, and
 * plain code finishes the rest, so both must round alike. Offsets and weights come from one shared
 * table built on first use. Planes can be faded once into a float buffer, which must be filled
 * before the faded runs sample it; the planar run instead fades at every sample and calls no
 * kernel.
 */
#include "kernels/zoom_blur.h"

#include <algorithm>

#include "frame/counts.h"
#include "frame/packed.h"
#include "kernels/table.h"

namespace erasefx {
namespace {

// The division is done in float and only its result is widened, which is exact. Dividing in double
// could truncate to a different byte than the vector kernels give.
uint8_t Average(float sum, float weightSum) {
  return static_cast<uint8_t>(
      ClampInt(TruncToInt32(static_cast<double>(sum / weightSum)), 0, 255));
}

// Row n of weightSum holds the sum of the first n weights, so any sample count finds its divisor
// by lookup. For r = 0 the first three weights are about 0, 0.36 and 0.64, so weightSum[3][0] is
// about 1.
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
      // The same offsets with the indexes exchanged, so that all samples of one jitter lie side by
      // side.
      table.offsetsOf[r][j] = o;
      // Added in the order of j, as the pixel loops add their samples.
      sum += w;
      table.weightSum[j + 1][r] = sum;
    }
  }
  return table;
}

// The column x decides where samples are taken, while k is only the slot in the output. They
// differ whenever a run starts past column 0 or steps by more than one.
void PlainPlanarPixel(const ZoomBlurCall& call, const ZoomPlanes& planes, int32_t y,
                      int32_t x, int32_t r, int32_t k) {
  float sums[2] = {0, 0};
  for (int32_t j = 0; j < call.samples; ++j) {
    // The position depends on the pixel and not on the plane, so one lookup serves both planes.
    const ZoomSamplePosition s = ZoomSampleOf(call, x, y, r, j);
    const ptrdiff_t offset =
        static_cast<ptrdiff_t>(s.row >> planes.shift) * planes.stride +
        (s.col >> planes.shift);
    for (int32_t p = 0; p < planes.count; ++p) {
      sums[p] += ZoomCrossFade(call, planes.to[p][offset], planes.from[p][offset]) *
                 s.weight;
    }
  }
  const float weightSum = ZoomJitterValues().weightSum[call.samples][r];
  for (int32_t p = 0; p < planes.count; ++p) {
    planes.out[p][k] = Average(sums[p], weightSum);
  }
}

// All bytes of the pixel are averaged alike, with no special treatment of any channel. Unlike the
// planar versions, target already points at the pixel's own bytes.
void PlainPackedPixel(const ZoomBlurCall& call, const uint8_t* to,
                      const uint8_t* from, size_t rowSize, int32_t y, int32_t x,
                      int32_t r, uint8_t* target) {
  float sums[kBytesPerPixel] = {};
  for (int32_t j = 0; j < call.samples; ++j) {
    const ZoomSamplePosition s = ZoomSampleOf(call, x, y, r, j);
    // Both factors are widened to size_t before multiplying, so byte offsets in large pictures do
    // not overflow 32 bits.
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

// Samples the floats that ZoomFadePlane or ZoomFadePlanePair wrote, so no cross-fade is left to do
// here.
void PlainFadedPixel(const ZoomBlurCall& call, const ZoomFadedPlanes& planes,
                     int32_t y, int32_t x, int32_t r, int32_t k) {
  float sums[2] = {0, 0};
  for (int32_t j = 0; j < call.samples; ++j) {
    const ZoomSamplePosition s = ZoomSampleOf(call, x, y, r, j);
    // Two planes are interleaved, so the pixel index is scaled by the count. Row 3 and column 5
    // with shift 1, width 8 and count 2 give (1 * 8 + 2) * 2 = 20, and the planes read floats 20
    // and 21.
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

}  // namespace

// Jitter counts hundredths of a sample step: r = 25 gives 0.25. The product is taken in double and
// rounded once.
float ZoomJitter(int32_t r) {
  return static_cast<float>(static_cast<double>(r) * 0.01);
}

// Samples lie a tenth of the way apart and the jitter shifts them all together: j = 3 and r = 25
// give 3.25 * 0.1 = 0.325.
float ZoomOffset(int32_t j, int32_t r) {
  const float sum = static_cast<float>(j) + ZoomJitter(r);
  return static_cast<float>(static_cast<double>(sum) * 0.1);
}

// A parabola that is 0 at offsets 0 and 1 and peaks at 1 for 0.5, so samples midway count most.
// Offset 0.325 weighs (0.325 - 0.105625) * 4, about 0.8775. Past offset 1 it would turn negative.
float ZoomWeight(float offset) {
  const float difference = offset - offset * offset;
  return static_cast<float>(static_cast<double>(difference) * 4.0);
}

// The local static is built by the first call, once even if several threads arrive together. Later
// calls return the same table, so references to it can be kept.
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
  // With centreX 40, x 100, offset 0.325 and blur 1 this is 0.325 * -60 + 100 = 80.5, which
  // truncates to column 80. The vector kernels repeat these operations in the same order.
  const float tx = o * dx * call.blur + static_cast<float>(x);
  const float ty = o * dy * call.blur + static_cast<float>(y);
  return ZoomSamplePosition{ClampInt(TruncToInt32(static_cast<double>(tx)), 0,
                                     call.width - 1),
                            ClampInt(TruncToInt32(static_cast<double>(ty)), 0,
                                     call.height - 1),
                            table.weight[j][r]};
}

// Tells whether the clamp in ZoomSampleOf would leave every position of this call unchanged.
// Columns depend only on x and rows only on y, so testing each axis alone covers the whole
// picture.
bool ZoomSamplesInside(const ZoomBlurCall& call) {
  // Past 2^24 the sizes are no longer exact floats.
  constexpr int32_t kExact = 1 << 24;
  // This must come before the table is read, since it also keeps the sample indexes below within
  // the table.
  if (call.width < 1 || call.height < 1 || call.width > kExact ||
      call.height > kExact || call.samples < 1 || call.samples > kZoomMaxSamples) {
    return false;
  }
  const ZoomJitterTable& table = ZoomJitterValues();
  // For a fixed pixel the position only rises or only falls as the offset grows, even after
  // rounding. Testing the least and greatest offsets in use therefore covers those between.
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
  for (int32_t x = 0; x < call.width; ++x) {
    const float dx = call.centreX - static_cast<float>(x);
    for (float o : bounds) {
      const float tx = o * dx * call.blur + static_cast<float>(x);
      // For width 100, -0.5 passes because it truncates to 0, and 99.9 passes as 99, but 100
      // fails. The test is written as a negation because comparisons with a NaN are false.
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

// With mix 0.25 and fromShare 0.75, to = 200 and from = 100 give 50 + 75 = 125. The result stays
// an unrounded float; truncation to a byte happens only after averaging.
float ZoomCrossFade(const ZoomBlurCall& call, uint8_t to, uint8_t from) {
  const float toPart = static_cast<float>(to) * call.mix;
  return static_cast<float>(static_cast<double>(toPart) +
                            call.fromShare * static_cast<double>(from));
}

void ZoomBlurPlanarRun(const ZoomBlurCall& call, const ZoomPlanes& planes, int32_t y,
                       int32_t firstX, int32_t step, int32_t count,
                       const uint8_t* jitter) {
  for (int32_t k = 0; k < count; ++k) {
    PlainPlanarPixel(call, planes, y, firstX + k * step, jitter[k], k);
  }
}

// The source rows are stride bytes apart, but the faded rows are packed at exactly width floats.
// The buffer must hold width * rows floats, and later readers must use the same width.
void ZoomFadePlane(const ZoomBlurCall& call, const uint8_t* to, const uint8_t* from,
                   ptrdiff_t stride, int32_t width, int32_t rows, float* faded) {
  const KernelTable& kernels = Kernels();
  for (int32_t y = 0; y < rows; ++y) {
    const uint8_t* toRow = to + stride * y;
    const uint8_t* fromRow = from + stride * y;
    float* fadedRow = faded + static_cast<ptrdiff_t>(width) * y;
    const int32_t done =
        kernels.zoomFadePlaneRow(call, toRow, fromRow, width, fadedRow);
    // Finishes what the kernel left: for width 10 and four lanes, x = 8 and 9.
    for (int32_t x = done; x < width; ++x) {
      fadedRow[x] = ZoomCrossFade(call, toRow[x], fromRow[x]);
    }
  }
}

// Writes two floats per pixel, so the buffer must hold 2 * width * rows floats. Both planes share
// one stride and size.
void ZoomFadePlanePair(const ZoomBlurCall& call, const uint8_t* toFirst,
                       const uint8_t* fromFirst, const uint8_t* toSecond,
                       const uint8_t* fromSecond, ptrdiff_t stride, int32_t width,
                       int32_t rows, float* faded) {
  const KernelTable& kernels = Kernels();
  for (int32_t y = 0; y < rows; ++y) {
    const ptrdiff_t row = stride * y;
    float* fadedRow = faded + 2 * static_cast<ptrdiff_t>(width) * y;
    // The count is in pixels, not floats, which is why the loop below doubles x itself.
    const int32_t done =
        kernels.zoomFadePlanePairRow(call, toFirst + row, fromFirst + row,
                                     toSecond + row, fromSecond + row, width,
                                     fadedRow);
    for (int32_t x = done; x < width; ++x) {
      fadedRow[2 * x] = ZoomCrossFade(call, toFirst[row + x], fromFirst[row + x]);
      fadedRow[2 * x + 1] =
          ZoomCrossFade(call, toSecond[row + x], fromSecond[row + x]);
    }
  }
}

// Wraps one row as a set of runs. The output pointers are copied because ZoomBlurFadedRuns takes
// its targets from the runs and not from the planes.
void ZoomBlurFadedRun(const ZoomBlurCall& call, const ZoomFadedPlanes& planes,
                      int32_t y, int32_t firstX, int32_t step, int32_t count,
                      const uint8_t* jitter) {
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

// The kernel goes over all rows first, then this loop draws each row's tail. One count serves all
// rows, so a kernel must stop at the same pixel in each of them.
void ZoomBlurFadedRuns(const ZoomBlurCall& call, const ZoomFadedPlanes& planes,
                       const ZoomRuns& runs) {
  const int32_t done = Kernels().zoomFadedRuns(call, planes, runs);  // of every row
  ZoomFadedPlanes row = planes;
  for (int32_t i = 0; i < runs.rows; ++i) {
    const int32_t y = runs.firstY + i * runs.rowStep;
    const uint8_t* jitter = runs.jitter + i * runs.jitterStride;
    for (int32_t p = 0; p < planes.count; ++p) {
      row.out[p] = runs.out[p] + i * runs.outStride;
    }
    for (int32_t k = done; k < runs.count; ++k) {
      PlainFadedPixel(call, row, y, runs.firstX + k * runs.step, jitter[k], k);
    }
  }
}

// Takes no step: the pixels are neighbouring columns, written one after another to out.
void ZoomBlurPackedRun(const ZoomBlurCall& call, const uint8_t* to,
                       const uint8_t* from, size_t rowSize, int32_t y,
                       int32_t firstX, int32_t count, const uint8_t* jitter,
                       uint8_t* out) {
  const int32_t done = Kernels().zoomPackedRun(call, to, from, rowSize, y, firstX,
                                               count, jitter, out);
  for (int32_t k = done; k < count; ++k) {
    PlainPackedPixel(call, to, from, rowSize, y, firstX + k, jitter[k],
                     out + static_cast<size_t>(k) * kBytesPerPixel);
  }
}

// Returning 0 reports that no pixel was drawn, so a caller that finishes from the returned count
// draws the whole run in plain code.
int32_t ZoomNoLanes::PackedRun(const ZoomBlurCall&, const uint8_t*, const uint8_t*,
                               size_t, int32_t, int32_t, int32_t, const uint8_t*,
                               uint8_t*) {
  return 0;
}
// The count is per row, so 0 leaves every row in full to the plain loop.
int32_t ZoomNoLanes::FadedRuns(const ZoomBlurCall&, const ZoomFadedPlanes&,
                               const ZoomRuns&) {
  return 0;
}
int32_t ZoomNoLanes::FadePlaneRow(const ZoomBlurCall&, const uint8_t*,
                                  const uint8_t*, int32_t, float*) {
  return 0;
}
int32_t ZoomNoLanes::FadePlanePairRow(const ZoomBlurCall&, const uint8_t*,
                                      const uint8_t*, const uint8_t*, const uint8_t*,
                                      int32_t, float*) {
  return 0;
}

}  // namespace erasefx
