#include "kernels/gather.h"

#include "kernels/table.h"

namespace erasefx {
namespace {

constexpr int32_t kLanes = 8;

bool Fast() { return Kernels().lanes; }

void PlainQuotients(int64_t first, int32_t step, int32_t divisor, int32_t count,
                    int32_t* out) {
  for (int32_t i = 0; i < count; ++i) {
    out[i] = static_cast<int32_t>((first + int64_t{i} * step) / divisor);
  }
}

// A quotient and its remainder, the remainder kept below the divisor.
struct Stepper {
  int32_t quotient;
  int32_t remainder;
};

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
    for (int32_t lane = 0; lane < kLanes; ++lane) {
      out[i + lane] = laneQuotient[lane];
      const int32_t r = laneRemainder[lane] + block.remainder;
      const int32_t carry = r >= divisor ? 1 : 0;
      laneRemainder[lane] = r - (carry != 0 ? divisor : 0);
      laneQuotient[lane] += block.quotient + carry;
    }
  }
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
  // Runs pay off only when they are a few bytes long on average.
  useRuns_ = Fast() && static_cast<int64_t>(start_.size()) * 3 <= count_;
}

}  // namespace erasefx
