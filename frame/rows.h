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

}  // namespace erasefx
