/*
 * Copies narrow strips with rows and columns exchanged, either in plain loops or through the
 * version the kernel table holds.
 */
#include "kernels/transpose.h"

#include "kernels/table.h"

#include <cstring>

namespace erasefx {
namespace {
constexpr size_t kPixelBytes = 4;
}  // namespace

void TransposeByteStripPlain(const uint8_t* src, ptrdiff_t srcStride, uint8_t* dst,
                             ptrdiff_t dstStride, int32_t count) {
  // Writes run along one output row at a time, while each read steps by srcStride to the next
  // source row.
  for (int32_t j = 0; j < kByteStripRows; ++j) {
    for (int32_t i = 0; i < count; ++i)
      dst[dstStride * j + i] = src[srcStride * i + j];
  }
}

void TransposePixelStripPlain(const uint8_t* src, ptrdiff_t srcStride, uint8_t* dst,
                              ptrdiff_t dstStride, int32_t count,
                              FourthByte fourth) {
  // Copying three bytes leaves the destination's fourth byte untouched.
  const size_t bytes = fourth == FourthByte::kKept ? 3 : kPixelBytes;
  for (int32_t j = 0; j < kPixelStripRows; ++j) {
    for (int32_t i = 0; i < count; ++i) {
      // Pixel 2 of output row 1 goes to dst + dstStride + 8 and comes from src + 2 * srcStride +
      // 4. The casts keep the offsets signed, like the strides, which may be negative.
      std::memcpy(dst + dstStride * j + static_cast<ptrdiff_t>(i * kPixelBytes),
                  src + srcStride * i + static_cast<ptrdiff_t>(j * kPixelBytes),
                  bytes);
    }
  }
}

void TransposeByteStrip(const uint8_t* src, ptrdiff_t srcStride, uint8_t* dst,
                        ptrdiff_t dstStride, int32_t count) {
  Kernels().transposeByteStrip(src, srcStride, dst, dstStride, count);
}

void TransposePixelStrip(const uint8_t* src, ptrdiff_t srcStride, uint8_t* dst,
                         ptrdiff_t dstStride, int32_t count, FourthByte fourth) {
  Kernels().transposePixelStrip(src, srcStride, dst, dstStride, count, fourth);
}

}  // namespace erasefx
