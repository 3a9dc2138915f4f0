// Turning doubles into pixel counts. Every double-to-integer conversion in the
// plug-in goes through TruncToInt32, which is exact wherever the value fits an
// int32 and defined everywhere else; its float twin TruncFloatToInt32 gives
// the same result for every float and serves loops that must vectorise.
#pragma once

#include <cmath>
#include <cstdint>

namespace erasefx {

// Truncation toward zero, saturating at the int32 limits; NaN gives 0.
constexpr int32_t TruncToInt32(double v) {
  if (!(v == v)) return 0;  // NaN
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// TruncToInt32 of a float, with the same result for every float, written
// without branches so that a loop over floats vectorises: values of
// magnitude below 2^31 are truncated, every other value converts as 0, and
// masks then put in the saturated results. A NaN fails every comparison and
// stays 0.
inline int32_t TruncFloatToInt32(float v) {
  constexpr float kTwoTo31 = 2147483648.0f;
  const float magnitude = std::fabs(v);
  const bool inRange = magnitude < kTwoTo31;
  const int32_t truncated = static_cast<int32_t>(inRange ? v : 0.0f);
  const int32_t aboveMask = -static_cast<int32_t>(v >= kTwoTo31);
  const int32_t belowMask = -static_cast<int32_t>(v <= -kTwoTo31);
  return truncated | (aboveMask & INT32_MAX) | (belowMask & INT32_MIN);
}

// The count rule: add 0.5, then truncate. Halves round up for v >= 0; for
// negative v this is not rounding (-0.7 gives 0, -1.7 gives -1).
constexpr int32_t ToCount(double v) { return TruncToInt32(v + 0.5); }

constexpr int32_t ClampInt(int32_t v, int32_t lo, int32_t hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace erasefx
