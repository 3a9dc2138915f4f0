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

// The count rule: add 0.5, then truncate. Halves round up for v >= 0; for
// negative v this is not rounding (-0.7 gives 0, -1.7 gives -1).
constexpr int32_t ToCount(double v) { return TruncToInt32(v + 0.5); }

constexpr int32_t ClampInt(int32_t v, int32_t lo, int32_t hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace erasefx
