#include "kernels/fade_rows.h"

#include <algorithm>
#include <type_traits>

#include "frame/blend.h"
#include "kernels/lanes.h"
#include "kernels/table.h"

namespace erasefx {
namespace {

constexpr size_t kPixelBytes = 4;

bool UsesLanes() { return Kernels().lanes; }

// Runs that are faded and then mapped in two passes go in pieces of this
// many bytes, small enough that a faded piece is mapped while it is still
// in the first-level cache.
constexpr size_t kPiece = 2048;

bool ScaleFits(int32_t weight, uint16_t* scale) {
  if (weight < 0 || weight > 254) return false;
  *scale = static_cast<uint16_t>(weight * 257 + 1);
  for (uint32_t x = 0; x < 256; ++x) {
    if (HighHalf(static_cast<uint16_t>(x), *scale) !=
        Div255(x * static_cast<uint32_t>(weight))) {
      return false;
    }
  }
  return true;
}

// The /255 blend of one sample in 16-bit lanes.
inline uint16_t Div255Lanes(uint16_t a, uint16_t b, uint16_t wa, uint16_t wb) {
  return static_cast<uint16_t>(Div255Narrow(static_cast<uint16_t>(a * wa)) +
                               Div255Narrow(static_cast<uint16_t>(b * wb)));
}

// The /255 blend through the two scales.
struct ScaledFade {
  uint16_t a, b;
  uint16_t operator()(uint16_t x, uint16_t y) const {
    return static_cast<uint16_t>(HighHalf(x, a) + HighHalf(y, b));
  }
};

struct DividedFade {
  uint16_t wa, wb;
  uint16_t operator()(uint16_t x, uint16_t y) const {
    return Div255Lanes(x, y, wa, wb);
  }
};

// fade(a, b) over whole blocks, two bytes per lane, then `after` on each
// faded byte pair.
template <class Fade, class After>
void FadeBlocks(const Fade fade, const After after, uint8_t* __restrict out,
                const uint8_t* __restrict a, const uint8_t* __restrict b,
                size_t bulk) {
  for (size_t block = 0; block < bulk; block += kLaneBlock) {
    Pairs x;
    Pairs y;
    x.Load(a + block);
    y.Load(b + block);
    for (size_t j = 0; j < kLanes; ++j) {
      const uint16_t low = fade(x.lanes[j] & 0xff, y.lanes[j] & 0xff);
      const uint16_t high = fade(x.lanes[j] >> 8, y.lanes[j] >> 8);
      x.lanes[j] = after(low, high);
    }
    x.Store(out + block);
  }
}

struct Unmapped {
  uint16_t operator()(uint16_t low, uint16_t high) const {
    return static_cast<uint16_t>(low | (high << 8));
  }
};

template <class Line>
struct Mapped {
  Line line;
  uint16_t operator()(uint16_t low, uint16_t high) const {
    return MapPair(line, low, high);
  }
};

// ---- the >>8 blend of colour bytes ----

// Per-byte weights of a block of pixel bytes: the three colour bytes
// ((A*w) >> 8) + ((B*(255-w)) >> 8), the fourth A's, which is the same sum
// with weights 256 and 0 (255 x 256 still fits 16 bits).
struct PixelWeights {
  uint16_t a[kLaneBlock];
  uint16_t b[kLaneBlock];

  explicit PixelWeights(int32_t weight) {
    for (size_t j = 0; j < kLaneBlock; ++j) {
      const bool fourth = j % kPixelBytes == 3;
      a[j] = static_cast<uint16_t>(fourth ? 256 : weight);
      b[j] = static_cast<uint16_t>(fourth ? 0 : 255 - weight);
    }
  }
};

inline uint16_t Shift8Lanes(uint8_t a, uint8_t b, uint16_t wa, uint16_t wb) {
  return static_cast<uint16_t>((static_cast<uint16_t>(a * wa) >> 8) +
                               (static_cast<uint16_t>(b * wb) >> 8));
}

// The plain >>8 blend of whole pixels from `start` to `bytes`.
void Shift8Pixels(int32_t weight, uint8_t* __restrict out,
                  const uint8_t* __restrict a, const uint8_t* __restrict b,
                  size_t start, size_t bytes) {
  for (size_t i = start; i < bytes; i += kPixelBytes) {
    for (size_t byte = i; byte < i + 3; ++byte) {
      out[byte] = BlendShift8(a[byte], b[byte], weight);
    }
    out[i + 3] = a[i + 3];
  }
}

void Shift8Blocks(int32_t weight, uint8_t* __restrict out,
                  const uint8_t* __restrict a, const uint8_t* __restrict b,
                  size_t bulk) {
  const PixelWeights weights(weight);
  for (size_t block = 0; block < bulk; block += kLaneBlock) {
    for (size_t j = 0; j < kLaneBlock; ++j) {
      const size_t i = block + j;
      out[i] =
          static_cast<uint8_t>(Shift8Lanes(a[i], b[i], weights.a[j], weights.b[j]));
    }
  }
}

// The >>8 blend of whole blocks mapped in the same pass, one byte per lane.
template <class Line>
void Shift8MappedBytes(const Line line, int32_t weight, uint8_t* __restrict out,
                       const uint8_t* __restrict a, const uint8_t* __restrict b,
                       size_t bulk) {
  const PixelWeights weights(weight);
  for (size_t block = 0; block < bulk; block += kLaneBlock) {
    for (size_t j = 0; j < kLaneBlock; ++j) {
      const size_t i = block + j;
      out[i] = static_cast<uint8_t>(
          line.Map(Shift8Lanes(a[i], b[i], weights.a[j], weights.b[j])));
    }
  }
}

// The same with two bytes per lane, when a lane's low byte comes first in
// memory. The low halves then hold pixel bytes 0 and 2, so (A*w) >> 8 is
// the high half of A * (w << 8); bytes 1 and 3 stay in the high halves as
// A << 8, where the high half of (A << 8) * w is (A*w) >> 8 again and a
// weight of 256 keeps the fourth byte whole. No unpacking and no shifts of
// the products.
template <class Line>
void Shift8MappedPairs(const Line line, int32_t weight, uint8_t* __restrict out,
                       const uint8_t* __restrict a, const uint8_t* __restrict b,
                       size_t bulk) {
  const uint16_t lowA = static_cast<uint16_t>(weight << 8);
  const uint16_t lowB = static_cast<uint16_t>((255 - weight) << 8);
  uint16_t highA[kLanes];
  uint16_t highB[kLanes];
  for (size_t j = 0; j < kLanes; ++j) {
    const bool fourth = j % 2 == 1;  // its high byte is byte 2j + 1 = 3 mod 4
    highA[j] = static_cast<uint16_t>(fourth ? 256 : weight);
    highB[j] = static_cast<uint16_t>(fourth ? 0 : 255 - weight);
  }
  for (size_t block = 0; block < bulk; block += kLaneBlock) {
    Pairs x;
    Pairs y;
    x.Load(a + block);
    y.Load(b + block);
    for (size_t j = 0; j < kLanes; ++j) {
      const uint16_t low = static_cast<uint16_t>(HighHalf(x.lanes[j] & 0xff, lowA) +
                                                 HighHalf(y.lanes[j] & 0xff, lowB));
      const uint16_t high =
          static_cast<uint16_t>(HighHalf(x.lanes[j] & 0xff00, highA[j]) +
                                HighHalf(y.lanes[j] & 0xff00, highB[j]));
      x.lanes[j] = MapPair(line, low, high);
    }
    x.Store(out + block);
  }
}

}  // namespace

FadeDiv255::FadeDiv255(int32_t weightA) : weight_(weightA) {
  scaled_ = ScaleFits(weightA, &scaleA_) && ScaleFits(255 - weightA, &scaleB_);
}

void FadeDiv255::Row(uint8_t* __restrict out, const uint8_t* __restrict a,
                     const uint8_t* __restrict b, size_t count) const {
  size_t i = 0;
  if (UsesLanes()) {
    i = WholeBlocks(count);
    if (scaled_) {
      FadeBlocks(ScaledFade{scaleA_, scaleB_}, Unmapped{}, out, a, b, i);
    } else {
      const DividedFade fade{static_cast<uint16_t>(weight_),
                             static_cast<uint16_t>(255 - weight_)};
      for (size_t k = 0; k < i; ++k) {
        out[k] = static_cast<uint8_t>(fade(a[k], b[k]));
      }
    }
  }
  for (; i < count; ++i) out[i] = BlendDiv255(a[i], b[i], weight_);
}

void FadeDiv255::RowMapped(const ByteMap& map, uint8_t* __restrict out,
                           const uint8_t* __restrict a, const uint8_t* __restrict b,
                           size_t count) const {
  if (!UsesLanes()) {
    for (size_t i = 0; i < count; ++i)
      out[i] = map[BlendDiv255(a[i], b[i], weight_)];
    return;
  }
  if (!map.OnLine()) {
    for (size_t start = 0; start < count; start += kPiece) {
      const size_t piece = std::min(kPiece, count - start);
      Row(out + start, a + start, b + start, piece);
      map.Map(out + start, out + start, piece);
    }
    return;
  }
  const size_t bulk = WholeBlocks(count);
  map.WithLine([&](const auto& line) {
    const Mapped<std::decay_t<decltype(line)>> after{line};
    if (scaled_) {
      FadeBlocks(ScaledFade{scaleA_, scaleB_}, after, out, a, b, bulk);
    } else {
      const DividedFade fade{static_cast<uint16_t>(weight_),
                             static_cast<uint16_t>(255 - weight_)};
      FadeBlocks(fade, after, out, a, b, bulk);
    }
  });
  for (size_t i = bulk; i < count; ++i)
    out[i] = map[BlendDiv255(a[i], b[i], weight_)];
}

void FadeShift8Colour(int32_t weightA, uint8_t* __restrict out,
                      const uint8_t* __restrict a, const uint8_t* __restrict b,
                      size_t bytes) {
  size_t bulk = 0;
  if (UsesLanes()) {
    bulk = WholeBlocks(bytes);
    Shift8Blocks(weightA, out, a, b, bulk);
  }
  Shift8Pixels(weightA, out, a, b, bulk, bytes);
}

void FadeShift8ColourMapped(int32_t weightA, const ByteMap& map,
                            uint8_t* __restrict out, const uint8_t* __restrict a,
                            const uint8_t* __restrict b, size_t bytes) {
  if (!UsesLanes()) {
    Shift8Pixels(weightA, out, a, b, 0, bytes);
    for (size_t i = 0; i < bytes; ++i) out[i] = map[out[i]];
    return;
  }
  if (!map.OnLine()) {
    for (size_t start = 0; start < bytes; start += kPiece) {
      const size_t piece = std::min(kPiece, bytes - start);
      FadeShift8Colour(weightA, out + start, a + start, b + start, piece);
      map.Map(out + start, out + start, piece);
    }
    return;
  }
  const size_t bulk = WholeBlocks(bytes);
  map.WithLine([&](const auto& line) {
    if (LowByteFirst()) {
      Shift8MappedPairs(line, weightA, out, a, b, bulk);
    } else {
      Shift8MappedBytes(line, weightA, out, a, b, bulk);
    }
  });
  Shift8Pixels(weightA, out, a, b, bulk, bytes);
  map.Map(out + bulk, out + bulk, bytes - bulk);
}

}  // namespace erasefx
