// Row copies that several transitions share: a run of samples within a row,
// and whole plane rows moved as one block.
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
