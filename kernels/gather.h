// Turn's gathers along a row: out[i] = source[index[i]] for a run of indices, and
// the runs of quotients that such indices often are (a row scaled to
// another width). Each has a plain path and a faster one, chosen by the
// process's SIMD level (kernels/table.h); both give the same values.
#pragma once

#include <cstdint>
#include <cstring>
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
  // Finds the runs of `index` and decides, once for all the gathers that
  // follow, whether they go through the runs: only on the fast path, and
  // only where the runs are a few bytes long on average.
  void Build(const int32_t* index, int32_t count);

  bool UseRuns() const { return useRuns_; }
  int32_t Count() const { return count_; }

  // `sourceSize` bytes are readable from `source`; `out` takes Count() bytes.
  void Copy(const uint8_t* __restrict source, int32_t sourceSize,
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
      at += n;
    }
  }

 private:
  static constexpr int32_t kBlock = 16;

  std::vector<int32_t> start_;
  std::vector<int32_t> length_;
  int32_t count_ = 0;
  bool useRuns_ = false;
};

// out[i] = source[index[i]] for the runs' Count() entries, through the runs
// when Build chose them. `runs` was built from `index`; every index is below
// `sourceSize`.
inline void Gather(const GatherRuns& runs, const int32_t* __restrict index,
                   const uint8_t* __restrict source, int32_t sourceSize,
                   uint8_t* __restrict out) {
  if (runs.UseRuns()) {
    runs.Copy(source, sourceSize, out);
    return;
  }
  const int32_t count = runs.Count();
  for (int32_t i = 0; i < count; ++i) out[i] = source[index[i]];
}

}  // namespace erasefx
