/*
 * Computes evenly stepped quotients and copies bytes through an index row, the two steps of
 * scaling a row. FillQuotients either divides for each place or carries remainders in eight lanes.
 * GatherRuns::Build must run before Gather, which copies by runs if the level is not plain and the
 * runs are long enough, and otherwise looks up each index.
 */
#include "frame/gather.h"

#include <cstring>

#include "frame/cpu.h"

namespace erasefx {
namespace {

constexpr int32_t kBlock = 16;
constexpr int32_t kLanes = 8;

bool Fast() { return ActiveSimdLevel() != SimdLevel::kPlain; }

void PlainQuotients(int64_t first, int32_t step, int32_t divisor, int32_t count,
                    int32_t* out) {
  for (int32_t i = 0; i < count; ++i) {
    // The product is taken in 64 bits, since i * step can pass the int32 range even when the
    // quotient fits.
    out[i] = static_cast<int32_t>((first + int64_t{i} * step) / divisor);
  }
}

// A quotient and its remainder, the remainder kept below the divisor.
struct Stepper {
  int32_t quotient;
  int32_t remainder;
};

// One subtraction is enough: both remainders are below the divisor, so their sum is below twice
// the divisor.
void Advance(int32_t stepQuotient, int32_t stepRemainder, int32_t divisor,
             Stepper* s) {
  s->quotient += stepQuotient;
  s->remainder += stepRemainder;
  if (s->remainder >= divisor) {
    s->remainder -= divisor;
    ++s->quotient;
  }
}

void LaneQuotients(int64_t first, int32_t step, int32_t divisor, int32_t count,
                   int32_t* __restrict out) {
  const int32_t stepQuotient = step / divisor;
  const int32_t stepRemainder = step % divisor;
  int32_t laneQuotient[kLanes];
  int32_t laneRemainder[kLanes];
  Stepper s{static_cast<int32_t>(first / divisor),
            static_cast<int32_t>(first % divisor)};
  for (int32_t lane = 0; lane < kLanes; ++lane) {
    laneQuotient[lane] = s.quotient;
    laneRemainder[lane] = s.remainder;
    Advance(stepQuotient, stepRemainder, divisor, &s);
  }
  // kLanes x step / divisor and its remainder, from the one-place step.
  Stepper block{0, 0};
  for (int32_t lane = 0; lane < kLanes; ++lane) {
    Advance(stepQuotient, stepRemainder, divisor, &block);
  }
  int32_t i = 0;
  // The carries are taken without a branch, since the remainder follows no
  // pattern a predictor can learn.
  for (; i + kLanes <= count; i += kLanes) {
    // With first = 0, step = 2 and divisor = 3, a block adds 16 / 3 = 5, remainder 1. Lane 1
    // starts at quotient 0, remainder 2; its remainder reaches 3, so it carries and becomes
    // quotient 6, remainder 0, which is 18 / 3 for place 9.
    for (int32_t lane = 0; lane < kLanes; ++lane) {
      out[i + lane] = laneQuotient[lane];
      const int32_t r = laneRemainder[lane] + block.remainder;
      const int32_t carry = r >= divisor ? 1 : 0;
      laneRemainder[lane] = r - (carry != 0 ? divisor : 0);
      laneQuotient[lane] += block.quotient + carry;
    }
  }
  // The lanes already hold the quotients of the next eight places, so the last seven or fewer are
  // just read out.
  for (int32_t lane = 0; i < count; ++i, ++lane) out[i] = laneQuotient[lane];
}

}  // namespace

void FillQuotients(int64_t first, int32_t step, int32_t divisor, int32_t count,
                   int32_t* out) {
  if (Fast()) {
    LaneQuotients(first, step, divisor, count, out);
  } else {
    PlainQuotients(first, step, divisor, count, out);
  }
}

// Indices 4, 5, 6, 9, 9 become starts 4, 9, 9 with lengths 3, 1, 1: a repeated index opens a new
// run.
void GatherRuns::Build(const int32_t* index, int32_t count) {
  count_ = count;
  start_.clear();
  length_.clear();
  for (int32_t i = 0; i < count;) {
    int32_t j = i + 1;
    while (j < count && index[j] == index[j - 1] + 1) ++j;
    start_.push_back(index[i]);
    length_.push_back(j - i);
    i = j;
  }
}

bool GatherRuns::WorthIt() const {
  return static_cast<int64_t>(start_.size()) * 3 <= count_;
}

void GatherRuns::Copy(const uint8_t* __restrict source, int32_t sourceSize,
                      uint8_t* __restrict out) const {
  const int32_t runs = static_cast<int32_t>(start_.size());
  const int32_t* __restrict start = start_.data();
  const int32_t* __restrict length = length_.data();
  int32_t at = 0;
  for (int32_t r = 0; r < runs; ++r) {
    const int32_t from = start[r];
    const int32_t n = length[r];
    // A run of up to four blocks is copied as whole blocks, inline, when
    // the blocks fit the output and the source row.
    if (n <= 4 * kBlock && at + 4 * kBlock <= count_ &&
        from + 4 * kBlock <= sourceSize) {
      if (n <= kBlock) {
        std::memcpy(out + at, source + from, kBlock);
      } else if (n <= 2 * kBlock) {
        std::memcpy(out + at, source + from, 2 * kBlock);
      } else {
        std::memcpy(out + at, source + from, 4 * kBlock);
      }
    } else {
      std::memcpy(out + at, source + from, static_cast<size_t>(n));
    }
    // Advances by the run's length, not by the bytes copied, so the next run overwrites the
    // overshoot. This depends on copying the runs in order.
    at += n;
  }
}

void Gather(const GatherRuns& runs, const int32_t* __restrict index,
            const uint8_t* __restrict source, int32_t sourceSize,
            uint8_t* __restrict out) {
  if (Fast() && runs.WorthIt()) {
    runs.Copy(source, sourceSize, out);
    return;
  }
  // The count comes from the runs even on this path, so they must be built at every level.
  const int32_t count = runs.Count();
  for (int32_t i = 0; i < count; ++i) out[i] = source[index[i]];
}

}  // namespace erasefx
