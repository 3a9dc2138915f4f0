// Gathers along a row: out[i] = source[index[i]] for a run of indices, and
// the runs of quotients that such indices often are (a row scaled to
// another width). Each has a plain path and a faster one, chosen by the
// process's SIMD level (frame/cpu.h); both give the same values.
#pragma once

#include <cstdint>
#include <vector>

namespace erasefx {

// out[i] = (first + i x step) / divisor, truncated, for i < count, with
// first >= 0, step >= 0 and divisor > 0; every quotient must fit 32 bits.
// The fast path keeps eight numerators side by side, each stepping eight
// places at a time with its remainder, so no quotient waits for the carry
// of the one before and no division is left in the loop.
void FillQuotients(int64_t first, int32_t step, int32_t divisor, int32_t count,
                   int32_t* out);

// A gather source[index[0]], source[index[1]], ... kept as runs of
// consecutive source indices: on a scaled row most neighbours take
// neighbouring source bytes, so a short run is copied as one, two or four
// blocks of sixteen bytes. The blocks may overshoot the run; the runs after
// it then write those bytes again, so every byte ends as its own run wrote
// it. Runs near the end of the output or of the source row, and long runs,
// are copied exactly.
class GatherRuns {
 public:
  void Build(const int32_t* index, int32_t count);

  // Runs pay off only when they are a few bytes long on average.
  bool WorthIt() const;
  int32_t Count() const { return count_; }

  // `sourceSize` bytes are readable from `source`; `out` takes Count() bytes.
  void Copy(const uint8_t* source, int32_t sourceSize, uint8_t* out) const;

 private:
  std::vector<int32_t> start_;
  std::vector<int32_t> length_;
  int32_t count_ = 0;
};

// out[i] = source[index[i]] for the runs' Count() entries, through the runs
// when they pay off. `runs` was built from `index`; every index is below
// `sourceSize`.
void Gather(const GatherRuns& runs, const int32_t* index, const uint8_t* source,
            int32_t sourceSize, uint8_t* out);

}  // namespace erasefx
