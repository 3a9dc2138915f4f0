/*
 * Builds the frames that the tests render from and into, on guarded buffers whose GuardsIntact
 * result the frame classes pass on. A constructor settles the strides first, then allocates, and
 * only then hands the buffer pointers to the frame record or the image library, so the buffers
 * must outlive both. Tests fill a frame, pass its record or handle to a renderer, and compare
 * copies of the bytes afterwards.
 */
#include "tests/support/frames.h"

#include <algorithm>
#include <cstring>

#include "tarn_image.h"

namespace erasefx::testing {

namespace {

// Unsigned arithmetic wraps, so equal arguments give equal bytes on every platform. The index is a
// byte offset, so the same seed puts different values at the same pixel when strides differ.
uint8_t PatternByte(uint32_t seed, uint32_t plane, uint32_t index) {
  uint32_t v = seed * 2654435761u + plane * 40503u + index * 2246822519u;
  v ^= v >> 15;
  v *= 2246822519u;
  v ^= v >> 13;
  return static_cast<uint8_t>(v >> 24);
}

// Widened before multiplying, so a large plane does not overflow int32_t.
size_t PlaneBytes(int32_t stride, int32_t rows) {
  return static_cast<size_t>(stride) * static_cast<size_t>(rows);
}

}  // namespace

TransParams MakeParams(double position, double duration) {
  TransParams params{};
  params.position = position;
  params.duration = duration;
  return params;
}

PlanarBuffer::PlanarBuffer(int32_t width, int32_t height, int32_t strideY,
                           int32_t strideU, int32_t strideV) {
  const int32_t chromaWidth = (width + 1) / 2;
  const int32_t chromaRows = (height + 1) / 2;
  if (strideY == 0) strideY = width;
  if (strideU == 0) strideU = chromaWidth;
  // Must follow the line for strideU, since it takes over the settled value. A 5 x 3 frame with no
  // strides given gets 5, 3 and 3.
  if (strideV == 0) strideV = strideU;
  y_ = GuardedBuffer(PlaneBytes(strideY, height));
  u_ = GuardedBuffer(PlaneBytes(strideU, chromaRows));
  v_ = GuardedBuffer(PlaneBytes(strideV, chromaRows));
  // The record borrows these pointers, so they are read only after the buffers have their final
  // memory.
  frame_.planeY = y_.data();
  frame_.planeU = u_.data();
  frame_.planeV = v_.data();
  frame_.width = width;
  frame_.height = height;
  frame_.strideY = strideY;
  frame_.strideU = strideU;
  frame_.strideV = strideV;
}

void PlanarBuffer::Fill(uint8_t y, uint8_t u, uint8_t v) {
  std::memset(y_.data(), y, y_.size());
  std::memset(u_.data(), u, u_.size());
  std::memset(v_.data(), v, v_.size());
}

void PlanarBuffer::FillPattern(uint32_t seed) {
  for (size_t i = 0; i < y_.size(); ++i)
    y_.data()[i] = PatternByte(seed, 0, static_cast<uint32_t>(i));
  for (size_t i = 0; i < u_.size(); ++i)
    u_.data()[i] = PatternByte(seed, 1, static_cast<uint32_t>(i));
  for (size_t i = 0; i < v_.size(); ++i)
    v_.data()[i] = PatternByte(seed, 2, static_cast<uint32_t>(i));
}

// Leaves the padding out, so frames with different strides can be compared. A 5 x 3 frame gives 15
// + 6 + 6 = 27 samples.
std::vector<uint8_t> PlanarBuffer::UsedSamples() const {
  std::vector<uint8_t> samples;
  for (int32_t y = 0; y < height(); ++y)
    for (int32_t x = 0; x < width(); ++x) samples.push_back(Y(x, y));
  for (int32_t cy = 0; cy < chromaHeight(); ++cy)
    for (int32_t cx = 0; cx < chromaWidth(); ++cx) samples.push_back(U(cx, cy));
  for (int32_t cy = 0; cy < chromaHeight(); ++cy)
    for (int32_t cx = 0; cx < chromaWidth(); ++cx) samples.push_back(V(cx, cy));
  return samples;
}

std::vector<uint8_t> PlanarBuffer::AllBytes() const {
  std::vector<uint8_t> bytes(y_.data(), y_.data() + y_.size());
  bytes.insert(bytes.end(), u_.data(), u_.data() + u_.size());
  bytes.insert(bytes.end(), v_.data(), v_.data() + v_.size());
  return bytes;
}

bool PlanarBuffer::GuardsIntact() const {
  return y_.GuardsIntact() && u_.GuardsIntact() && v_.GuardsIntact();
}

// The initialisers depend on the order of the members: bits_ needs pitch_, and handle_ needs
// bits_. At width 10 a reported stride of 48 gives a pitch of 48, while 20 or a negative one gives
// 40; the library is told the reported value either way.
PackedBuffer::PackedBuffer(int32_t width, int32_t height, int32_t reportedStride)
    : width_(width),
      height_(height),
      pitch_(std::max(static_cast<size_t>(width) * 4,
                      static_cast<size_t>(std::max(reportedStride, 0)))),
      bits_(pitch_ * static_cast<size_t>(height)),
      handle_(ImageWrap(width, height, bits_.data(), reportedStride)) {}

// The handle goes first, while the pixels it wraps still exist; bits_ is released after this body.
PackedBuffer::~PackedBuffer() { ImageFree(handle_); }

uint8_t* PackedBuffer::AtMemory(int32_t x, int32_t memoryRow) {
  return bits_.data() + rowBytes() * memoryRow + 4 * static_cast<size_t>(x);
}

const uint8_t* PackedBuffer::AtMemory(int32_t x, int32_t memoryRow) const {
  return bits_.data() + rowBytes() * memoryRow + 4 * static_cast<size_t>(x);
}

void PackedBuffer::Fill(uint8_t value) {
  std::memset(bits_.data(), value, bits_.size());
}

// Plane number 3 keeps packed patterns apart from the planar ones, which use 0 to 2.
void PackedBuffer::FillPattern(uint32_t seed) {
  for (size_t i = 0; i < bits_.size(); ++i) {
    bits_.data()[i] = PatternByte(seed, 3, static_cast<uint32_t>(i));
  }
}

std::vector<uint8_t> PackedBuffer::Bytes() const {
  return std::vector<uint8_t>(bits_.data(), bits_.data() + bits_.size());
}

}  // namespace erasefx::testing
