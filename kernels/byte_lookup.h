// Flash's point operation on bytes: out = table[in], for a table of 256 entries.
// Most tables a renderer builds per call (a brightening, a gain) are a
// straight line held to 255, and such a table is then also evaluated as
// fixed-point arithmetic in 16-bit lanes, which the compiler vectorises,
// instead of one look-up per byte. A line is only used where it reproduces
// every entry; the table itself is the plain path and the fallback.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "kernels/byte_scale.h"
#include "kernels/lanes.h"

namespace erasefx {

// Lines are fitted in fixed point with this many fraction bits:
// table[v] == min(255, (v * slope + offset) >> 14) for every v.
inline constexpr int32_t kLineShift = 14;

// At most 1023, so the signed minimum (one instruction) holds it to 255.
inline uint16_t HoldTo255(uint16_t value) {
  const int16_t v = static_cast<int16_t>(value);
  return static_cast<uint16_t>(v < 255 ? v : int16_t{255});
}

// The usual form, an offset that is a multiple of 256, oh * 256:
//   (v * slope + oh * 256) >> 14 == (((v << 8) * slope >> 16) + oh) >> 6,
// flooring by 256 and then by 64 being flooring by 2^14. One high-half
// multiply per sample.
struct WholeLine {
  uint16_t slope = 0;       // below 49153 for a slope up to 3
  uint16_t offsetHigh = 0;  // oh

  uint16_t Map(uint16_t v) const {
    const uint16_t scaled = HighHalf(static_cast<uint16_t>(v << 8), slope);
    return HoldTo255(
        static_cast<uint16_t>(static_cast<uint16_t>(scaled + offsetHigh) >> 6));
  }
};

// Any offset: with slope = sh * 256 + sl and offset = oh * 256 + ol,
//   (v * slope + offset) >> 14
//     == (v * sh + oh + ((v * sl + ol) >> 8)) >> 6,
// since v * sh * 256 and oh * 256 pass the first floor whole. v * sl + ol
// is at most 255 * 255 + 255.
struct SplitLine {
  uint16_t slopeHigh = 0;   // sh, at most 192 for a slope of 3
  uint16_t slopeLow = 0;    // sl, below 256
  uint16_t offsetHigh = 0;  // oh
  uint16_t offsetLow = 0;   // ol, below 256

  uint16_t Map(uint16_t v) const {
    const uint16_t low = static_cast<uint16_t>(v * slopeLow + offsetLow);
    const uint16_t carried = static_cast<uint16_t>(low >> 8);
    const uint16_t high =
        static_cast<uint16_t>(v * slopeHigh + offsetHigh + carried);
    return HoldTo255(static_cast<uint16_t>(high >> 6));
  }
};

// Two bytes mapped in one lane, each in place.
template <class Line>
inline uint16_t MapPair(const Line& line, uint16_t low, uint16_t high) {
  return static_cast<uint16_t>(line.Map(low) | (line.Map(high) << 8));
}

class ByteMap {
 public:
  // `table`, and the slope it roughly rises with (table[v] about slope x v
  // plus a constant), from which the line fit starts. Slopes from 0 to 3
  // are fitted; any other table keeps to the look-ups.
  ByteMap(const ByteTable& table, double slope);

  uint8_t operator[](uint8_t v) const { return table_[v]; }
  const ByteTable& Table() const { return table_; }

  // True when a fitted line reproduces the table.
  bool OnLine() const { return kind_ != Kind::kTable; }

  // Calls fn with the fitted line; only when OnLine().
  template <class Fn>
  void WithLine(Fn&& fn) const {
    if (kind_ == Kind::kWhole) {
      fn(whole_);
    } else {
      fn(split_);
    }
  }

  // out[i] = table[in[i]]; in place when out == in.
  void Map(uint8_t* out, const uint8_t* in, size_t count) const;

 private:
  enum class Kind { kTable, kWhole, kSplit };

  ByteTable table_;
  Kind kind_ = Kind::kTable;
  WholeLine whole_;
  SplitLine split_;
};

}  // namespace erasefx
