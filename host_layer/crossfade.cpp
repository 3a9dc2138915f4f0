#include "host_layer/crossfade.h"

namespace erasefx::hosting {

CrossFadeGains CrossFadeAt(int64_t i, int64_t count, Ease ease) {
  const double in = static_cast<double>(i) / static_cast<double>(count);
  const double out = static_cast<double>(count - 1 - i) / static_cast<double>(count);
  return {EaseFraction(ease, out), EaseFraction(ease, in)};
}

int64_t CrossFadeSamples(uint64_t nanoseconds, int rate) {
  // Whole seconds and the rest apart, so that no product overflows; the
  // halves round up.
  constexpr uint64_t kSecond = 1000000000;
  const uint64_t samples = static_cast<uint64_t>(rate);
  return static_cast<int64_t>(nanoseconds / kSecond * samples +
                              (nanoseconds % kSecond * samples + kSecond / 2) /
                                  kSecond);
}

}  // namespace erasefx::hosting
