// Flash's cross-fades of two byte runs with one weight for the whole run, alone or
// followed by a point operation (kernels/byte_lookup.h) in the same pass, so the
// faded bytes never leave the registers. Each kernel has a plain path, one
// sample at a time by the blend rules of frame/blend.h, and a 16-bit lane
// path that the compiler vectorises; the process's SIMD level chooses
// (kernels/table.h), and both give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernels/byte_lookup.h"

namespace erasefx {

// The term-wise /255 blend A x w / 255 + B x (255 - w) / 255 of two runs,
// w the weight of A, 0 to 255.
class FadeDiv255 {
 public:
  explicit FadeDiv255(int32_t weightA);

  // out[i] = blend(a[i], b[i]).
  void Row(uint8_t* out, const uint8_t* a, const uint8_t* b, size_t count) const;
  // out[i] = map[blend(a[i], b[i])].
  void RowMapped(const ByteMap& map, uint8_t* out, const uint8_t* a,
                 const uint8_t* b, size_t count) const;

  int32_t WeightA() const { return weight_; }

 private:
  int32_t weight_;
  // For a weight below 255, x * w / 255 (truncated) equals
  // (x * (w * 257 + 1)) >> 16 for every byte x; when both weights pass
  // that check on all 256 bytes, the lanes use one high-half multiply per
  // term instead of the division.
  bool scaled_ = false;
  uint16_t scaleA_ = 0;
  uint16_t scaleB_ = 0;
};

// Runs of whole 4-byte pixels: the first three bytes of each pixel become
// the term-wise >>8 blend ((A x w) >> 8) + ((B x (255 - w)) >> 8), w the
// weight of A, 0 to 255; the fourth byte is A's. `bytes` is a multiple of 4.
void FadeShift8Colour(int32_t weightA, uint8_t* out, const uint8_t* a,
                      const uint8_t* b, size_t bytes);
// The same, every byte of the result then mapped, the fourth included.
void FadeShift8ColourMapped(int32_t weightA, const ByteMap& map, uint8_t* out,
                            const uint8_t* a, const uint8_t* b, size_t bytes);

}  // namespace erasefx
