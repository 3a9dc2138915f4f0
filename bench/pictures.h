// The frames a benchmark hands to a renderer: three planar frames with
// minimal strides, or three packed images made through the host image
// library, "from" and "to" filled with two different non-trivial pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "interface/records.h"

namespace erasefx::bench {

enum class PixelFormat { kPlanar, kPacked };

const char* FormatName(PixelFormat format);

struct Geometry {
  int32_t width;
  int32_t height;

  int64_t Pixels() const { return int64_t{width} * height; }
  std::string Name() const;
};

// One plane or image of memory, 64-byte aligned so that no renderer and no
// baseline is favoured by where its frame happens to start.
struct AlignedBytes {
  struct Free {
    void operator()(uint8_t* bytes) const;
  };
  std::unique_ptr<uint8_t, Free> bytes;
  size_t size = 0;

  explicit AlignedBytes(size_t size);
  uint8_t* data() const { return bytes.get(); }
};

// The Y, U and V planes of one planar frame, top row first, strides equal to
// the used row widths.
struct PlanarStorage {
  AlignedBytes y, u, v;
  YuvFrame frame{};

  explicit PlanarStorage(Geometry geometry);
};

// One packed image: pixels owned here, wrapped by an image-library handle.
struct PackedStorage {
  AlignedBytes pixels;
  ImageHandle image = nullptr;

  explicit PackedStorage(Geometry geometry);
  ~PackedStorage();
  PackedStorage(const PackedStorage&) = delete;
  PackedStorage& operator=(const PackedStorage&) = delete;
};

// The three frames of one call in one format.
class FrameSet {
 public:
  FrameSet(PixelFormat format, Geometry geometry);
  ~FrameSet();
  FrameSet(const FrameSet&) = delete;
  FrameSet& operator=(const FrameSet&) = delete;

  PixelFormat format() const { return format_; }
  Geometry geometry() const { return geometry_; }

  // Planar frames (format kPlanar only).
  YuvFrame* planarOut() const;
  const YuvFrame* planarFrom() const;
  const YuvFrame* planarTo() const;

  // Packed images (format kPacked only).
  ImageHandle packedOut() const;
  ImageHandle packedFrom() const;
  ImageHandle packedTo() const;

  // The bytes of one frame: all three planes, or the whole image.
  size_t FrameBytes() const;

  // The planes of frame `which` (0 out, 1 from, 2 to) as (pointer, bytes)
  // pieces, for the baselines: three for planar, one for packed.
  struct Piece {
    uint8_t* bytes;
    size_t size;
  };
  int PieceCount() const;
  Piece PieceOf(int which, int piece) const;

 private:
  PixelFormat format_;
  Geometry geometry_;
  std::unique_ptr<PlanarStorage> planar_[3];
  std::unique_ptr<PackedStorage> packed_[3];
};

// The frames of one format and geometry, made and filled on first use and
// shared by every case at that geometry.
FrameSet& SharedFrames(PixelFormat format, Geometry geometry);

}  // namespace erasefx::bench
