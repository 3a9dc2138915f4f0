// Row copies that several transitions share: a run of samples within a row,
// a short run for runs that are mostly a few bytes long, and whole plane
// rows moved as one block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "frame/planar.h"

namespace erasefx {

// `samples` bytes from `source` to `out`; a count of 0 copies nothing.
inline void CopyRun(uint8_t* out, const uint8_t* source, int32_t samples) {
  std::memcpy(out, source, static_cast<size_t>(samples));
}

// A block copy for runs that are mostly a few bytes long, where a call of
// the library's copy costs more than the bytes: up to 32 bytes move as two
// overlapping loads and stores of one width, never touching a byte outside
// either run.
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

// `count` plane rows, padding included, from source row `first` to output
// row `first + shift`, as one block. A count of 0 or less copies nothing.
inline void CopyPlaneRows(const Plane<uint8_t>& out,
                          const Plane<const uint8_t>& source, int32_t first,
                          int32_t count, int32_t shift = 0) {
  if (count <= 0) return;
  std::memcpy(out.Row(first + shift), source.Row(first),
              static_cast<size_t>(out.stride) * static_cast<size_t>(count));
}

// The three colour bytes of one 4-byte pixel looked up in `table` from the
// colour bytes of `source` (the pixel itself for an in-place shading); the
// fourth byte is not a colour channel and is left alone.
inline void MapColourBytes(uint8_t* pixel, const uint8_t* source,
                           const uint8_t* table) {
  pixel[0] = table[source[0]];
  pixel[1] = table[source[1]];
  pixel[2] = table[source[2]];
}

}  // namespace erasefx
