// A block copy for runs that are mostly a few bytes long, where a call of
// the library's copy costs more than the bytes: up to 32 bytes move as two
// overlapping loads and stores of one width, never touching a byte outside
// either run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace erasefx {

namespace detail {
template <size_t kWidth>
inline void CopyOverlapping(uint8_t* out, const uint8_t* source, size_t bytes) {
  uint8_t head[kWidth];
  uint8_t tail[kWidth];
  std::memcpy(head, source, kWidth);
  std::memcpy(tail, source + bytes - kWidth, kWidth);
  std::memcpy(out, head, kWidth);
  std::memcpy(out + bytes - kWidth, tail, kWidth);
}
}  // namespace detail

// Copies `bytes` bytes; the runs must not overlap.
inline void CopyShortRun(uint8_t* out, const uint8_t* source, size_t bytes) {
  if (bytes > 32) {
    std::memcpy(out, source, bytes);
  } else if (bytes >= 16) {
    detail::CopyOverlapping<16>(out, source, bytes);
  } else if (bytes >= 8) {
    detail::CopyOverlapping<8>(out, source, bytes);
  } else if (bytes >= 4) {
    detail::CopyOverlapping<4>(out, source, bytes);
  } else {
    for (size_t i = 0; i < bytes; ++i) out[i] = source[i];
  }
}

}  // namespace erasefx
