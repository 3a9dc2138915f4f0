/*
 * Builds the frames the benchmarks read and write, and keeps them for reuse. SharedFrames looks up
 * a FrameSet by format and size and constructs it on first request; the constructor allocates
 * three frames and fills frames 1 and 2 with a ramp plus seeded noise. Renderers reach that memory
 * through the planar or packed accessors, while the baselines walk the same buffers through
 * PieceOf, so both are timed on identical memory.
 */
#include "bench/pictures.h"

#include <cstdlib>
#include <map>
#include <utility>

#include "host_stand_ins/tarn_imageproc/tarn_image.h"

namespace erasefx::bench {

const char* FormatName(PixelFormat format) {
  return format == PixelFormat::kPlanar ? "planar" : "packed";
}

std::string Geometry::Name() const {
  return std::to_string(width) + "x" + std::to_string(height);
}

void AlignedBytes::Free::operator()(uint8_t* bytes) const { std::free(bytes); }

namespace {

constexpr size_t kAlignment = 64;

size_t RoundUp(size_t size) {
  // std::aligned_alloc wants a size that is a multiple of the alignment: 1 becomes 64, 64 stays
  // 64, 65 becomes 128.
  return (size + kAlignment - 1) / kAlignment * kAlignment;
}

// A small xorshift generator: the noise must be the same on every run so
// that renderers with data-dependent work time the same pictures.
class Noise {
 public:
  // Zero is a fixed point of the shifts and XORs below, so a zero seed would yield the same value
  // forever.
  explicit Noise(uint32_t seed) : state_(seed ? seed : 1u) {}
  // -amplitude .. amplitude - 1.
  int32_t Next(int32_t amplitude) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // With amplitude 24 the remainder is 0..47 and the result -24..23. The amplitude must be
    // positive, as zero would divide by zero.
    return static_cast<int32_t>(state_ % (2u * amplitude)) - amplitude;
  }

 private:
  uint32_t state_;
};

uint8_t ClampByte(int32_t value) {
  return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// A picture is a ramp per channel plus noise. "from" (picture 1) ramps
// left to right, "to" (picture 2) top to bottom, each channel with its own
// slope, so no two rows or columns are alike and no run of equal bytes
// lets a renderer or a cache take a shortcut.
struct Ramp {
  int32_t picture;  // 1 "from", 2 "to"
  int32_t channel;  // 0..3
  int32_t width;
  int32_t height;

  int32_t At(int32_t x, int32_t y) const {
    const int32_t slope = 1 + channel;
    // The result lies in 16..235. For x = 960, width 1920, channel 1: 960 * 219 * 2 / 1920 = 219,
    // plus 37 is 256, modulo 220 is 36, plus 16 gives 52.
    if (picture == 1) return (x * 219 * slope / width + 37 * channel) % 220 + 16;
    return (y * 219 * slope / height + 53 * channel) % 220 + 16;
  }
};

void FillPlane(uint8_t* plane, int32_t width, int32_t height, int32_t stride,
               Ramp ramp, Noise& noise) {
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // Noise can carry the ramp to -8 or 258, hence the clamp; without it the cast would wrap
      // dark pixels to bright ones.
      plane[static_cast<size_t>(stride) * y + x] =
          ClampByte(ramp.At(x, y) + noise.Next(24));
    }
  }
}

void FillPlanar(const YuvFrame& frame, int32_t picture) {
  // The picture number enters the seed, so the two inputs carry different noise. One generator
  // runs on through Y, U and V, so changing the plane order changes the pictures.
  Noise noise(0x9E3779B9u * static_cast<uint32_t>(picture));
  // Half size rounded up, so a width of 5 has 3 chroma samples; this must match the plane sizes
  // PlanarStorage allocates.
  const int32_t chromaWidth = (frame.width + 1) / 2;
  const int32_t chromaHeight = (frame.height + 1) / 2;
  FillPlane(frame.planeY, frame.width, frame.height, frame.strideY,
            Ramp{picture, 0, frame.width, frame.height}, noise);
  FillPlane(frame.planeU, chromaWidth, chromaHeight, frame.strideU,
            Ramp{picture, 1, chromaWidth, chromaHeight}, noise);
  FillPlane(frame.planeV, chromaWidth, chromaHeight, frame.strideV,
            Ramp{picture, 2, chromaWidth, chromaHeight}, noise);
}

void FillPacked(uint8_t* pixels, Geometry geometry, int32_t picture) {
  Noise noise(0x85EBCA6Bu * static_cast<uint32_t>(picture));
  for (int32_t y = 0; y < geometry.height; ++y) {
    uint8_t* row = pixels + static_cast<size_t>(geometry.width) * 4 * y;
    for (int32_t x = 0; x < geometry.width; ++x) {
      for (int32_t channel = 0; channel < 4; ++channel) {
        const Ramp ramp{picture, channel, geometry.width, geometry.height};
        row[4 * x + channel] = ClampByte(ramp.At(x, y) + noise.Next(24));
      }
    }
  }
}

}  // namespace

// A size of 0 still allocates one 64-byte block, while the size member keeps the requested count
// without the padding.
AlignedBytes::AlignedBytes(size_t size)
    : bytes(static_cast<uint8_t*>(
          std::aligned_alloc(kAlignment, RoundUp(size ? size : 1)))),
      size(size) {
  if (!bytes) std::abort();
}

// v takes its size from u, which relies on u being declared before v in the struct.
PlanarStorage::PlanarStorage(Geometry geometry)
    : y(static_cast<size_t>(geometry.Pixels())),
      u(static_cast<size_t>((geometry.width + 1) / 2) * ((geometry.height + 1) / 2)),
      v(u.size) {
  frame.planeY = y.data();
  frame.planeU = u.data();
  frame.planeV = v.data();
  frame.width = geometry.width;
  frame.height = geometry.height;
  frame.strideY = geometry.width;
  frame.strideU = (geometry.width + 1) / 2;
  frame.strideV = frame.strideU;
}

PackedStorage::PackedStorage(Geometry geometry)
    : pixels(static_cast<size_t>(geometry.Pixels()) * 4) {
  image = ImageWrap(geometry.width, geometry.height, pixels.data(), 0);
  if (image == nullptr) std::abort();
}

// The destructor body runs before members are destroyed, so the handle goes while the pixels it
// wraps still exist.
PackedStorage::~PackedStorage() { ImageFree(image); }

// Only the array of the chosen format is populated; the other keeps null pointers, so its
// accessors must not be called.
FrameSet::FrameSet(PixelFormat format, Geometry geometry)
    : format_(format), geometry_(geometry) {
  for (int which = 0; which < 3; ++which) {
    if (format == PixelFormat::kPlanar) {
      planar_[which] = std::make_unique<PlanarStorage>(geometry);
      // Frame 0 is the output and gets no picture.
      if (which > 0) FillPlanar(planar_[which]->frame, which);
    } else {
      packed_[which] = std::make_unique<PackedStorage>(geometry);
      if (which > 0) FillPacked(packed_[which]->pixels.data(), geometry, which);
    }
  }
}

FrameSet::~FrameSet() = default;

YuvFrame* FrameSet::planarOut() const { return &planar_[0]->frame; }
const YuvFrame* FrameSet::planarFrom() const { return &planar_[1]->frame; }
const YuvFrame* FrameSet::planarTo() const { return &planar_[2]->frame; }
ImageHandle FrameSet::packedOut() const { return packed_[0]->image; }
ImageHandle FrameSet::packedFrom() const { return packed_[1]->image; }
ImageHandle FrameSet::packedTo() const { return packed_[2]->image; }

int FrameSet::PieceCount() const { return format_ == PixelFormat::kPlanar ? 3 : 1; }

FrameSet::Piece FrameSet::PieceOf(int which, int piece) const {
  if (format_ == PixelFormat::kPacked) {
    const AlignedBytes& pixels = packed_[which]->pixels;
    return Piece{pixels.data(), pixels.size};
  }
  const PlanarStorage& planes = *planar_[which];
  const AlignedBytes& plane = piece == 0   ? planes.y
                              : piece == 1 ? planes.u
                                           : planes.v;
  return Piece{plane.data(), plane.size};
}

// At 720x576 a planar frame is 414720 + 2 * 103680 = 622080 bytes, a packed one 1658880.
size_t FrameSet::FrameBytes() const {
  size_t bytes = 0;
  for (int piece = 0; piece < PieceCount(); ++piece) bytes += PieceOf(0, piece).size;
  return bytes;
}

FrameSet& SharedFrames(PixelFormat format, Geometry geometry) {
  static std::map<std::pair<int, int64_t>, std::unique_ptr<FrameSet>> cache;
  // The width sits in the upper 32 bits, so 1920x1080 and 1080x1920 get different keys.
  const auto key = std::make_pair(static_cast<int>(format),
                                  int64_t{geometry.width} << 32 | geometry.height);
  // A new key inserts a null pointer, which marks first use. Entries are never erased, so returned
  // references stay valid between cases.
  std::unique_ptr<FrameSet>& frames = cache[key];
  if (!frames) frames = std::make_unique<FrameSet>(format, geometry);
  return *frames;
}

}  // namespace erasefx::bench
