/*
 * Checks the three packed images of a call and gathers their size, row size and pixel pointers
 * into one PackedImages. OpenPacked takes the size from the output image and leaves the checks to
 * OpenPackedBits. ClearPacked relies on a struct filled this way.
 */
#include "frame/packed.h"

#include <cstring>

#include "frame/planar.h"
#include "host/image_proc.h"

namespace erasefx {

bool PackedSizeUsable(int32_t width, int32_t height) {
  return width > 0 && height > 0 && width <= kMaxDimension &&
         height <= kMaxDimension;
}

bool OpenPackedBits(int32_t width, int32_t height, ImageHandle out, ImageHandle from,
                    ImageHandle to, PackedImages* images) {
  if (!PackedSizeUsable(width, height)) return false;
  uint8_t* outBits = ImageGetBits(out);
  const uint8_t* fromBits = ImageGetBits(from);
  const uint8_t* toBits = ImageGetBits(to);
  if (outBits == nullptr || fromBits == nullptr || toBits == nullptr) {
    return false;
  }
  // Filled only after all checks have passed, so a false return leaves the struct untouched.
  images->width = width;
  images->height = height;
  images->rowSize = PackedRowSize(width);
  images->out = outBits;
  images->from = fromBits;
  images->to = toBits;
  return true;
}

bool OpenPacked(ImageHandle out, ImageHandle from, ImageHandle to,
                PackedImages* images) {
  const int32_t width = ImageGetWidth(out);
  const int32_t height = ImageGetHeight(out);
  return OpenPackedBits(width, height, out, from, to, images);
}

void ClearPacked(const PackedImages& images) {
  std::memset(images.out, 0, images.ImageBytes());
}

}  // namespace erasefx
