/*
 * Keeps each image as a heap record pairing its sizes and stride with a pointer to pixel memory.
 * ImageCreate and ImageWrap make the record, the getters read it, and ImageFree ends it.
 */
#include "tarn_image.h"

#include <cstddef>
#include <cstdlib>
#include <new>

struct TarnImage {
  int32_t width;
  int32_t height;
  int32_t stride;
  uint8_t* bits;
  bool ownsBits;
};

namespace {

bool SizesValid(int32_t width, int32_t height) {
  // The width cap keeps the default stride, width * 4, within int32_t: 536870911 * 4 is
  // 2147483644.
  return width >= 0 && height >= 0 && width <= (INT32_MAX / 4);
}

}  // namespace

extern "C" {

int32_t ImageGetWidth(ImageHandle image) { return image ? image->width : 0; }

int32_t ImageGetHeight(ImageHandle image) { return image ? image->height : 0; }

uint8_t* ImageGetBits(ImageHandle image) { return image ? image->bits : nullptr; }

int32_t ImageGetStride(ImageHandle image) { return image ? image->stride : 0; }

ImageHandle ImageCreate(int32_t width, int32_t height) {
  if (!SizesValid(width, height)) return nullptr;
  const size_t bytes = static_cast<size_t>(width) * 4u * static_cast<size_t>(height);
  // A 0 x 5 image still asks for one byte, since calloc may return null for zero bytes, which
  // would read as failure.
  uint8_t* bits = static_cast<uint8_t*>(std::calloc(bytes ? bytes : 1, 1));
  if (bits == nullptr) return nullptr;
  TarnImage* image =
      new (std::nothrow) TarnImage{width, height, width * 4, bits, true};
  // Without a record nothing else would free the pixels.
  if (image == nullptr) std::free(bits);
  return image;
}

ImageHandle ImageWrap(int32_t width, int32_t height, uint8_t* bits, int32_t stride) {
  if (!SizesValid(width, height) || stride < 0) return nullptr;
  return new (std::nothrow)
      TarnImage{width, height, stride ? stride : width * 4, bits, false};
}

void ImageSetStride(ImageHandle image, int32_t stride) {
  if (image) image->stride = stride;
}

void ImageFree(ImageHandle image) {
  if (image == nullptr) return;
  // False for ImageWrap's records, whose pixels belong to the caller.
  if (image->ownsBits) std::free(image->bits);
  delete image;
}

}  // extern "C"
