// What the plug-in imports from the host's image library, Tarn_ImageProc.
// On Windows the functions are imported by ordinal: 10 bits, 11 stride,
// 13 width, 14 height.
#pragma once

#include <cstdint>

#include "interface/records.h"

#if defined(_WIN32) && !defined(TARN_IMAGEPROC_BUILD)
#define TARN_IMAGEPROC_API __declspec(dllimport)
#elif defined(_WIN32)
#define TARN_IMAGEPROC_API __declspec(dllexport)
#else
#define TARN_IMAGEPROC_API __attribute__((visibility("default")))
#endif

extern "C" {

// Width of the image in pixels.
TARN_IMAGEPROC_API int32_t ImageGetWidth(ImageHandle image);
// Height of the image in rows.
TARN_IMAGEPROC_API int32_t ImageGetHeight(ImageHandle image);
// First byte of the pixel memory: the bottom row of the picture.
TARN_IMAGEPROC_API uint8_t* ImageGetBits(ImageHandle image);
// Bytes from one row of the pixel memory to the next.
TARN_IMAGEPROC_API int32_t ImageGetStride(ImageHandle image);

}  // extern "C"
