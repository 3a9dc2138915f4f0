// Roll_right_top's transposed copies of narrow strips: what a renderer needs
// when it reads down a column while it writes along a row (a fold's mirror
// image). Each has a plain version here and a vector one in
// kernels/x86/transpose_sse2.cpp, chosen by the kernel table
// (kernels/table.h); both give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace erasefx {

inline constexpr int32_t kByteStripRows = 8;
inline constexpr int32_t kPixelStripRows = 4;

// dst row j, byte i = src row i, byte j, for j < 8 and i < count: 8 output
// rows of `count` bytes from `count` source rows of 8 bytes. count >= 8.
// Strides may be negative. The vector version works in 8 x 8 blocks and
// moves the last one back to end at `count`, writing some bytes twice with
// the same value, so src and dst must not overlap.
void TransposeByteStrip(const uint8_t* src, ptrdiff_t srcStride, uint8_t* dst,
                        ptrdiff_t dstStride, int32_t count);

// Whether a transposed pixel strip writes the destination's fourth bytes.
enum class FourthByte {
  kCopied,  // all four bytes come from the source pixel
  kKept,    // the three colour bytes come from the source, the fourth stays
};

// The same for 4-byte pixels: dst row j, pixel i = src row i, pixel j, for
// j < 4 and i < count. count >= 4.
void TransposePixelStrip(const uint8_t* src, ptrdiff_t srcStride, uint8_t* dst,
                         ptrdiff_t dstStride, int32_t count, FourthByte fourth);

// The plain versions, one byte or pixel at a time.
void TransposeByteStripPlain(const uint8_t* src, ptrdiff_t srcStride, uint8_t* dst,
                             ptrdiff_t dstStride, int32_t count);
void TransposePixelStripPlain(const uint8_t* src, ptrdiff_t srcStride, uint8_t* dst,
                              ptrdiff_t dstStride, int32_t count, FourthByte fourth);

}  // namespace erasefx
