/*
 * Validates the three planar frames of a call and turns them into planes that renderers address
 * row by row. OpenPlanar takes size and strides from the output frame alone and fills the struct
 * only once every check has passed. ClearPlanar then relies on those fields to blacken the output.
 */
#include "frame/planar.h"

#include <cstring>

namespace erasefx {

namespace {

template <typename Sample>
Plane<Sample> MakePlane(Sample* data, int32_t stride) {
  // Widened so that Plane::Row multiplies stride by row in pointer-sized arithmetic.
  return Plane<Sample>{data, static_cast<ptrdiff_t>(stride)};
}

bool HasPlanes(const YuvFrame* frame) {
  return frame != nullptr && frame->planeY != nullptr && frame->planeU != nullptr &&
         frame->planeV != nullptr;
}

}  // namespace

bool OpenPlanar(const YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                PlanarFrames* frames) {
  // Comes first because the lines below read through out.
  if (!HasPlanes(out) || !HasPlanes(from) || !HasPlanes(to)) return false;
  const int32_t width = out->width;
  const int32_t height = out->height;
  if (width <= 0 || height <= 0) return false;
  if (width > kMaxDimension || height > kMaxDimension) return false;
  // Rounds up so an odd last column keeps its chroma sample: width 5 gives 3.
  const int32_t chromaWidth = (width + 1) / 2;
  if (out->strideY < width || out->strideU < chromaWidth) return false;
  if (out->strideV < out->strideU) return false;

  frames->width = width;
  frames->height = height;
  frames->chromaWidth = chromaWidth;
  frames->chromaHeight = (height + 1) / 2;
  frames->strideY = out->strideY;
  frames->strideU = out->strideU;
  frames->outY = MakePlane(out->planeY, out->strideY);
  frames->outU = MakePlane(out->planeU, out->strideU);
  frames->outV = MakePlane(out->planeV, out->strideU);
  frames->fromY = MakePlane<const uint8_t>(from->planeY, out->strideY);
  frames->fromU = MakePlane<const uint8_t>(from->planeU, out->strideU);
  frames->fromV = MakePlane<const uint8_t>(from->planeV, out->strideU);
  frames->toY = MakePlane<const uint8_t>(to->planeY, out->strideY);
  frames->toU = MakePlane<const uint8_t>(to->planeU, out->strideU);
  frames->toV = MakePlane<const uint8_t>(to->planeV, out->strideU);
  return true;
}

void ClearPlanar(const PlanarFrames& frames) {
  // Strides rather than widths, so row padding is cleared too; the casts make the product a size_t
  // one.
  const size_t lumaBytes =
      static_cast<size_t>(frames.strideY) * static_cast<size_t>(frames.height);
  const size_t chromaBytes =
      static_cast<size_t>(frames.strideU) * static_cast<size_t>(frames.chromaHeight);
  std::memset(frames.outY.data, kVideoBlackY, lumaBytes);
  std::memset(frames.outU.data, kVideoBlackChroma, chromaBytes);
  std::memset(frames.outV.data, kVideoBlackChroma, chromaBytes);
}

}  // namespace erasefx
