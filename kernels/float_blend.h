// Linear Wipe's single-precision /255 blend of two runs of bytes, each sample with
// its own pair of weights. Every level of kernels/table.h computes the same IEEE
// operations in the same order (two products, two true divisions by 255,
// one sum, the float conversion rule), so all give the same bytes.
#pragma once

#include <cstdint>

namespace erasefx {

// For i from 0 to count - 1, in single precision:
//   out[i] = TruncFloatToInt32(from[i] * fromWeight[i] / 255
//                              + to[i] * toWeight[i] / 255)
// stored as its low byte. Each sample is read before its own output is
// written, so `out` may be `from` or `to` itself. The level in force
// (kernels/table.h) decides how many lanes run at once.
void BlendBytesFloat(const float* fromWeight, const float* toWeight, int32_t count,
                     uint8_t* out, const uint8_t* from, const uint8_t* to);

// The plain version, one byte at a time.
void BlendBytesFloatPlain(const float* fromWeight, const float* toWeight,
                          int32_t count, uint8_t* out, const uint8_t* from,
                          const uint8_t* to);

}  // namespace erasefx
