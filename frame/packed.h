// Access to the three packed images of a call: 4-byte pixels, rows of
// 4 x width bytes, stored bottom row first. Picture row y (top first) is
// memory row height - 1 - y.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interface/records.h"

namespace erasefx {

inline constexpr int32_t kBytesPerPixel = 4;

struct PackedImages {
  int32_t width = 0;
  int32_t height = 0;
  size_t rowSize = 0;  // bytes per row, the same for all three images
  uint8_t* out = nullptr;
  const uint8_t* from = nullptr;
  const uint8_t* to = nullptr;

  size_t ImageBytes() const { return rowSize * static_cast<size_t>(height); }
  uint8_t* OutRow(int32_t memoryRow) const { return out + rowSize * memoryRow; }
  const uint8_t* FromRow(int32_t memoryRow) const {
    return from + rowSize * memoryRow;
  }
  const uint8_t* ToRow(int32_t memoryRow) const { return to + rowSize * memoryRow; }
  // The memory row that holds picture row y.
  int32_t MemoryRow(int32_t pictureRow) const { return height - 1 - pictureRow; }
};

// The 32-bit-aligned bitmap row rule for 32 bits per pixel: 4 x width.
constexpr size_t PackedRowSize(int32_t width) {
  return static_cast<size_t>((static_cast<int64_t>(width) * 32 + 31) / 32 * 4);
}

// True when width x height describes a drawable image (both positive and
// no larger than a renderer draws).
bool PackedSizeUsable(int32_t width, int32_t height);

// Reads the output's width and height, then the pixel pointers of the
// output, "from" and "to" images. Returns false, and the renderer draws
// nothing, for a missing parameter record, an empty or oversized image, a
// missing pixel pointer, or a "from" or "to" image of fewer pixels than
// the output (the renderers address all three with the output's
// geometry); only the last is written to the host's log, naming `renderer`.
bool OpenPacked(const char16_t* renderer, ImageHandle out, ImageHandle from,
                ImageHandle to, const TransParams* params, PackedImages* images);

// The second half of OpenPacked, for renderers that read sizes themselves.
bool OpenPackedBits(const char16_t* renderer, int32_t width, int32_t height,
                    ImageHandle out, ImageHandle from, ImageHandle to,
                    const TransParams* params, PackedImages* images);

// 0 in every byte of row size x height.
void ClearPacked(const PackedImages& images);

}  // namespace erasefx
