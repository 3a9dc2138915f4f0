// CrossZoom's per-pixel average of a radial zoom blur: J samples on the line from a
// pixel towards a blur centre, each a cross-fade of two frames, weighted by
// its offset along the line, with a jitter of 0 to 99 hundredths of a step
// per pixel. A run of pixels of one row is drawn at once, with vector lanes
// across pixels (or across a packed pixel's four bytes) where the SIMD level
// allows; every level computes the same IEEE operations in the same order,
// so each gives the same bytes as the plain one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace erasefx {

inline constexpr int32_t kZoomJitterSteps = 100;  // jitter draws r are 0 to 99
inline constexpr int32_t kZoomMaxSamples = 6;

// The jitter v = r * 0.01, multiplied in double and rounded to float.
float ZoomJitter(int32_t r);
// The offset o = (j + v) * 0.1 of sample j along the line: the sum in
// float, the product in double, rounded to float.
float ZoomOffset(int32_t j, int32_t r);
// The weight (o - o * o) * 4 of a sample at offset o: the difference in
// float, the product in double, rounded to float.
float ZoomWeight(float offset);

// Offsets, weights and weight sums for every jitter draw. They depend on
// nothing but r and j, so one table serves every call.
struct ZoomJitterTable {
  float offset[kZoomMaxSamples][kZoomJitterSteps];
  float weight[kZoomMaxSamples][kZoomJitterSteps];
  // weightSum[J][r]: the float sum of the first J weights, in sample order.
  float weightSum[kZoomMaxSamples + 1][kZoomJitterSteps];
  // The six offsets of one draw r side by side, then two zeros: eight
  // lanes, for kernels that turn eight such rows into eight pixels' lanes.
  alignas(32) float offsetsOf[kZoomJitterSteps][8];
};
const ZoomJitterTable& ZoomJitterValues();

// What every sample of a call needs.
struct ZoomBlurCall {
  int32_t width = 0;  // the picture; sample positions are held inside it
  int32_t height = 0;
  int32_t samples = 0;  // J, 1 to kZoomMaxSamples
  float centreX = 0;    // width * centerFactor, in float
  float blur = 0;
  float mix = 0;         // share of "to"
  double fromShare = 0;  // 1 - mix, in double
  // Set from ZoomSamplesInside: every sample of every pixel lies inside the
  // picture, so the kernels may leave out the clamps, which would change
  // nothing. False keeps the clamps, always right.
  bool inside = false;
};

// Whether every sample position of every pixel (x, y) of the call's picture,
// for every jitter draw, truncates to a column and a row inside the picture,
// so that the clamps change none of them. A column depends on x and the
// sample's offset o alone, a row on y and o, and each moves monotonically
// with o (every rounded product and sum does), so the offsets' least and
// greatest values, both taken by some sample, bound every column and every
// row: W + H pairs of positions are tested, and the answer is exact.
bool ZoomSamplesInside(const ZoomBlurCall& call);

// Sample j of pixel (x, y) for jitter r: its column and row, each the
// truncated position held inside the picture, and its weight.
struct ZoomSamplePosition {
  int32_t col;
  int32_t row;
  float weight;
};
ZoomSamplePosition ZoomSampleOf(const ZoomBlurCall& call, int32_t x, int32_t y,
                                int32_t r, int32_t j);

// The cross-fade of one component: to * mix in float, widened, plus
// (1 - mix) * from in double, the sum rounded to float.
float ZoomCrossFade(const ZoomBlurCall& call, uint8_t to, uint8_t from);

// One or two planes (U and V) read at the same sample positions: sample
// (col, row) is byte (row >> shift) * stride + (col >> shift) of each plane.
struct ZoomPlanes {
  int32_t count = 1;
  const uint8_t* to[2] = {};
  const uint8_t* from[2] = {};
  uint8_t* out[2] = {};  // where the run's first result goes; one byte each
  ptrdiff_t stride = 0;
  int32_t shift = 0;
};

// Pixels x = firstX + k * step of memory row y, k from 0 to count - 1, with
// jitter draws jitter[k]: the average of each plane goes to out[p][k].
void ZoomBlurPlanarRun(const ZoomBlurCall& call, const ZoomPlanes& planes, int32_t y,
                       int32_t firstX, int32_t step, int32_t count,
                       const uint8_t* jitter);

// Planes whose samples are already cross-faded, one float per sample and
// `width` samples per row: the fade of a sample depends only on its two
// bytes, so a plane is faded once per call and each of the J samples of a
// pixel then reads one float. Two planes (U and V) are held interleaved, so
// that one load brings a sample of both: sample (col, row) of plane p is
// float count * ((row >> shift) * width + (col >> shift)) + p of `faded`.
struct ZoomFadedPlanes {
  int32_t count = 1;
  const float* faded = nullptr;
  uint8_t* out[2] = {};  // where the run's first result goes; one byte each
  int32_t width = 0;
  int32_t shift = 0;
};

// Fades `rows` rows of `width` samples of a pair of planes of `stride`
// bytes per row into `faded`, `width` floats per row.
void ZoomFadePlane(const ZoomBlurCall& call, const uint8_t* to, const uint8_t* from,
                   ptrdiff_t stride, int32_t width, int32_t rows, float* faded);

// As ZoomFadePlane for two pairs of planes (the U "to" and "from" planes
// and the V ones) at once: the fades of the first pair and of the second
// go to `faded` interleaved, 2 * width floats per row, the first pair's at
// even indices.
void ZoomFadePlanePair(const ZoomBlurCall& call, const uint8_t* toFirst,
                       const uint8_t* fromFirst, const uint8_t* toSecond,
                       const uint8_t* fromSecond, ptrdiff_t stride, int32_t width,
                       int32_t rows, float* faded);

// As ZoomBlurPlanarRun, reading faded planes; the same results.
void ZoomBlurFadedRun(const ZoomBlurCall& call, const ZoomFadedPlanes& planes,
                      int32_t y, int32_t firstX, int32_t step, int32_t count,
                      const uint8_t* jitter);

// Runs of pixels on several rows, drawn in one call: row i is memory row
// firstY + i * rowStep, its pixels are x = firstX + k * step for k from 0 to
// count - 1 with jitter draws jitter[i * jitterStride + k], and plane p's
// average of pixel k of row i goes to out[p][i * outStride + k].
struct ZoomRuns {
  int32_t firstY = 0;
  int32_t rowStep = 1;
  int32_t rows = 0;
  int32_t firstX = 0;
  int32_t step = 1;
  int32_t count = 0;
  const uint8_t* jitter = nullptr;
  ptrdiff_t jitterStride = 0;
  uint8_t* out[2] = {};
  ptrdiff_t outStride = 0;
};

// As ZoomBlurFadedRun for each row of `runs` (planes.out is not used).
void ZoomBlurFadedRuns(const ZoomBlurCall& call, const ZoomFadedPlanes& planes,
                       const ZoomRuns& runs);

// Pixels firstX to firstX + count - 1 of memory row y of packed images of
// rowSize bytes per row, the four bytes of a pixel alike: pixel k goes to
// the four bytes at out + 4 k.
void ZoomBlurPackedRun(const ZoomBlurCall& call, const uint8_t* to,
                       const uint8_t* from, size_t rowSize, int32_t y,
                       int32_t firstX, int32_t count, const uint8_t* jitter,
                       uint8_t* out);

// The kernel table's entries for a level without lanes: each draws no pixel
// and leaves the whole run to the plain code.
struct ZoomNoLanes {
  static int32_t PackedRun(const ZoomBlurCall& call, const uint8_t* to,
                           const uint8_t* from, size_t rowSize, int32_t y,
                           int32_t firstX, int32_t count, const uint8_t* jitter,
                           uint8_t* out);
  static int32_t FadedRuns(const ZoomBlurCall& call, const ZoomFadedPlanes& planes,
                           const ZoomRuns& runs);
  static int32_t FadePlaneRow(const ZoomBlurCall& call, const uint8_t* to,
                              const uint8_t* from, int32_t width, float* faded);
  static int32_t FadePlanePairRow(const ZoomBlurCall& call, const uint8_t* toFirst,
                                  const uint8_t* fromFirst, const uint8_t* toSecond,
                                  const uint8_t* fromSecond, int32_t width,
                                  float* faded);
};

}  // namespace erasefx
