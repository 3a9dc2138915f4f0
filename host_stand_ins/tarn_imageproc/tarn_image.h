// Our implementation of the host image library. Besides the four functions
// the plug-in imports it offers what a host needs to make images: create one
// of W x H packed pixels (rows of 4 x W bytes, bottom row first), wrap memory
// the host already has, and set the bytes-per-row value ImageGetStride
// reports.
#pragma once

#include <cstdint>

#include "interface/image_proc.h"

extern "C" {

// A zero-filled image of width x height pixels, or null when either size is
// negative or the image would not fit in memory. Free it with ImageFree.
TARN_IMAGEPROC_API ImageHandle ImageCreate(int32_t width, int32_t height);

// A handle over existing pixel memory, which stays the caller's. A stride of
// 0 means 4 x width. Null for negative sizes or a negative stride.
TARN_IMAGEPROC_API ImageHandle ImageWrap(int32_t width, int32_t height,
                                         uint8_t* bits, int32_t stride);

// Changes what ImageGetStride reports; the pixel memory is not touched.
TARN_IMAGEPROC_API void ImageSetStride(ImageHandle image, int32_t stride);

// Releases the handle and, for a created image, its pixels. Null is ignored.
TARN_IMAGEPROC_API void ImageFree(ImageHandle image);

}  // extern "C"
