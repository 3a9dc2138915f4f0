// Turning doubles into pixel counts. Every double-to-integer conversion in the
// plug-in goes through TruncToInt32, which is exact wherever the value fits an
// int32 and defined everywhere else.
#pragma once

#include <cstdint>

namespace erasefx {

// Truncation toward zero, saturating at the int32 limits; NaN gives 0.
constexpr int32_t TruncToInt32(double v) {
  if (!(v == v)) return 0;  // NaN
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// TruncToInt32 of a float, with the same results for every float, written
// with selects only so that a loop over floats vectorises. 2147483520 is the
// largest float below 2^31; a NaN passes the first select as that bound and
// is mapped to 0 by the last.
constexpr int32_t TruncFloatToInt32(float v) {
  constexpr float kBelowTwoTo31 = 2147483520.0f;
  constexpr float kMinusTwoTo31 = -2147483648.0f;
  const float belowTop = v < kBelowTwoTo31 ? v : kBelowTwoTo31;
  const float bounded = belowTop > kMinusTwoTo31 ? belowTop : kMinusTwoTo31;
  const int32_t truncated = static_cast<int32_t>(bounded);
  const int32_t saturated = v >= 2147483648.0f ? INT32_MAX : truncated;
  return v == v ? saturated : 0;
}

// The count rule: add 0.5, then truncate. Halves round up for v >= 0; for
// negative v this is not rounding (-0.7 gives 0, -1.7 gives -1).
constexpr int32_t ToCount(double v) { return TruncToInt32(v + 0.5); }

constexpr int32_t ClampInt(int32_t v, int32_t lo, int32_t hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace erasefx
