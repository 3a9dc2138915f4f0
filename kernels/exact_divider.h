// Roll_right_top's integer division by a divisor fixed for a call, through one
// multiplication and a shift instead of a division per value: for per-call tables
// whose entries each divide by the same number.
#pragma once

#include <cstdint>

namespace erasefx {

// Exact n / D (truncated) for n >= 0 and a fixed D > 0, through one
// multiplication by M = floor(2^42 / D) + 1 and a shift by 42. With
// M x D = 2^42 + e, 0 < e <= D, and n = q D + s, s < D:
// n x M / 2^42 = q + s / D + n e / (D 2^42) < q + (D - 1) / D + n / 2^42,
// which stays below q + 1 while n x D < 2^42. The product n x M fits 64
// bits while n < D x 2^22 as well. Callers keep to both bounds.
class ExactDivider {
 public:
  explicit ExactDivider(int32_t divisor)
      : reciprocal_((uint64_t{1} << kShift) / static_cast<uint64_t>(divisor) + 1) {}

  int32_t Divide(int32_t numerator) const {
    return static_cast<int32_t>((static_cast<uint64_t>(numerator) * reciprocal_) >>
                                kShift);
  }

 private:
  static constexpr int32_t kShift = 42;
  uint64_t reciprocal_;
};

}  // namespace erasefx
