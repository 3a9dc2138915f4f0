// The 16-bit lane layer of the byte kernels (Flash's fades and maps): blocks of 16
// bytes handled as eight 16-bit lanes, which the compiler turns into vector code
// without a scalar remainder. 16-bit lanes fit twice as many samples per register as
// 32-bit ones and multiply natively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace erasefx {

inline constexpr size_t kLaneBlock = 16;  // bytes per block
inline constexpr size_t kLanes = kLaneBlock / 2;

// The part of `count` that whole blocks cover.
constexpr size_t WholeBlocks(size_t count) { return count & ~(kLaneBlock - 1); }

// A block of 16 bytes as eight lanes of two bytes each. A kernel that treats
// every byte alike need not care which byte of a lane comes first in memory;
// handling the low and the high byte in place spares the unpacking to one
// byte per lane and back.
struct Pairs {
  uint16_t lanes[kLanes];

  void Load(const uint8_t* bytes) { std::memcpy(lanes, bytes, kLaneBlock); }
  void Store(uint8_t* bytes) const { std::memcpy(bytes, lanes, kLaneBlock); }
};

// The high half of a 16-bit product: one vector instruction.
inline uint16_t HighHalf(uint16_t x, uint16_t y) {
  return static_cast<uint16_t>((uint32_t{x} * y) >> 16);
}

// True where a lane's low byte comes first in memory.
inline bool LowByteFirst() {
  const uint16_t one = 1;
  uint8_t bytes[2];
  std::memcpy(bytes, &one, 2);
  return bytes[0] == 1;
}

}  // namespace erasefx
