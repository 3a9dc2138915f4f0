// Progress curves: how a renderer turns position and duration into a fraction
// of the way. None of them is clamped; outside [0, duration] they leave [0, 1].
#pragma once

#include <cmath>

#include "interface/records.h"

namespace erasefx {

inline constexpr double kTwoPi = 6.283185307179586;

// p / d: 0 at the start, 1 at the end.
inline double LinearFraction(const TransParams& params) {
  return params.position / params.duration;
}

// A sine ease-in-out followed by the cubic smoothstep, returned as a time in
// the unit of p. Divided by d it is the eased fraction. The order of the
// operations fixes the last bit and must not change.
inline double EasedPosition(double p, double d) {
  const double s = std::sin(p * kTwoPi / d);
  const double a = p - s * d / kTwoPi;
  return (d * 3 * a * a - a * 2 * a * a) / (d * d);
}

inline double EasedPosition(const TransParams& params) {
  return EasedPosition(params.position, params.duration);
}

// 3t^2 - 2t^3 with t = p / d, returned as a time in the unit of p.
inline double SmoothPosition(double p, double d) {
  return (d * 3 * p * p - p * 2 * p * p) / (d * d);
}

inline double SmoothPosition(const TransParams& params) {
  return SmoothPosition(params.position, params.duration);
}

}  // namespace erasefx
