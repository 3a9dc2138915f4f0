// Flash. The base picture is "from" up to 30 % of the way, a cross-fade
// from 30 % to 70 % and "to" from there on; every sample the flash lights
// becomes trunc(F x (v + 10)), F rising from 1 at the ends to 3 at the
// midpoint. The planar renderer lights luma only and cross-fades with /255;
// the packed one lights all four bytes and cross-fades with >>8.
#include "transitions/flash.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "frame/blend.h"
#include "frame/counts.h"
#include "frame/packed.h"
#include "frame/planar.h"
#include "frame/progress.h"

namespace erasefx {
namespace {

constexpr double kCrossFadeStart = 0.3;
constexpr double kCrossFadeEnd = 0.7;
constexpr int32_t kLift = 10;  // part of the brightening, even at the ends

enum class FlashBase { kFrom, kCrossFade, kTo };

// The brightening table is almost always a clamped straight line in
// fixed point: lit[v] == min(255, (v * slope + offset) >> 14) for every v.
// In that form a row is plain arithmetic the compiler vectorises; the
// table stays the fallback for the rare call whose truncations fit no line.
// Both line forms below work in 16-bit lanes, twice as many per vector as
// 32-bit ones and with native multiplies; each is checked against the
// whole table when it is fitted.
constexpr int32_t kLineShift = 14;

// At most 1023, so the signed minimum (one instruction) holds it to 255.
inline uint16_t HoldTo255(uint16_t lit) {
  const int16_t value = static_cast<int16_t>(lit);
  return static_cast<uint16_t>(value < 255 ? value : int16_t{255});
}

// The high half of a 16-bit product.
inline uint16_t HighHalf(uint16_t x, uint16_t y) {
  return static_cast<uint16_t>((uint32_t{x} * y) >> 16);
}

// The usual form, an offset that is a multiple of 256, oh * 256:
//   (v * slope + oh * 256) >> 14 == (((v << 8) * slope >> 16) + oh) >> 6,
// flooring by 256 and then by 64 being flooring by 2^14. One high-half
// multiply per sample.
struct WholeLine {
  uint16_t slope = 0;       // below 49153 for a factor up to 3
  uint16_t offsetHigh = 0;  // oh

  uint16_t Light(uint16_t v) const {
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
  uint16_t slopeHigh = 0;   // sh, at most 192 for a factor of 3
  uint16_t slopeLow = 0;    // sl, below 256
  uint16_t offsetHigh = 0;  // oh
  uint16_t offsetLow = 0;   // ol, below 256

  uint16_t Light(uint16_t v) const {
    const uint16_t low = static_cast<uint16_t>(v * slopeLow + offsetLow);
    const uint16_t carried = static_cast<uint16_t>(low >> 8);
    const uint16_t high =
        static_cast<uint16_t>(v * slopeHigh + offsetHigh + carried);
    return HoldTo255(static_cast<uint16_t>(high >> 6));
  }
};

enum class LineKind { kTable, kWhole, kSplit };

struct LitLine {
  LineKind kind = LineKind::kTable;
  WholeLine whole;
  SplitLine split;
};

// The offsets that reproduce every table entry with `slope`, as the range
// [low, high]; empty when low > high. An entry of 255 only asks for 255 or
// more, since the line is held to 255.
bool OffsetsFor(const std::array<uint8_t, 256>& lit, int64_t slope,
                int64_t* low, int64_t* high) {
  *low = 0;
  *high = int64_t{1} << 62;
  for (int64_t v = 0; v < 256; ++v) {
    *low = std::max(*low, (int64_t{lit[v]} << kLineShift) - slope * v);
    if (lit[v] < 255) {
      *high = std::min(*high,
                       ((int64_t{lit[v]} + 1) << kLineShift) - 1 - slope * v);
    }
  }
  return *low <= *high && *low <= (int64_t{1} << 22);
}

template <class Line>
bool Reproduces(const Line& line, const std::array<uint8_t, 256>& lit) {
  for (int32_t v = 0; v < 256; ++v) {
    if (line.Light(static_cast<uint16_t>(v)) != lit[v]) return false;
  }
  return true;
}

// The whole form, when a multiple of 256 lies in [low, high] and the
// 16-bit sum cannot wrap (the scaled product is at most 255 * slope / 256).
bool FitWhole(const std::array<uint8_t, 256>& lit, int32_t slope,
              int64_t low, int64_t high, WholeLine* line) {
  const int64_t offsetHigh = (low + 255) >> 8;
  if (offsetHigh * 256 > high) return false;
  if (255 * slope / 256 + offsetHigh > 65535) return false;
  line->slope = static_cast<uint16_t>(slope);
  line->offsetHigh = static_cast<uint16_t>(offsetHigh);
  return Reproduces(*line, lit);
}

// The split form with the lowest offset, when its 16-bit sums cannot wrap.
bool FitSplit(const std::array<uint8_t, 256>& lit, int32_t slope,
              int64_t low, SplitLine* line) {
  line->slopeHigh = static_cast<uint16_t>(slope >> 8);
  line->slopeLow = static_cast<uint16_t>(slope & 255);
  const int64_t offsetHigh = low >> 8;
  if (255 * int64_t{line->slopeHigh} + offsetHigh + 255 > 65535) return false;
  line->offsetHigh = static_cast<uint16_t>(offsetHigh);
  line->offsetLow = static_cast<uint16_t>(low & 255);
  return Reproduces(*line, lit);
}

// Tries the slopes next to factor x 2^14, the whole form first.
LitLine FitLine(const std::array<uint8_t, 256>& lit, double factor) {
  // A factor below 0 (or NaN) gives an all-zero table, which slope 0 fits.
  const int32_t nearest = ClampInt(
      TruncToInt32(factor * (1 << kLineShift) + 0.5), 0, 3 << kLineShift);
  constexpr int32_t kSteps[] = {0, 1, -1, 2, -2, 3, -3};
  LitLine line;
  for (const bool whole : {true, false}) {
    for (int32_t step : kSteps) {
      const int32_t slope = nearest + step;
      if (slope < 0 || slope > (3 << kLineShift)) continue;
      int64_t low = 0;
      int64_t high = 0;
      if (!OffsetsFor(lit, slope, &low, &high)) continue;
      if (whole && FitWhole(lit, slope, low, high, &line.whole)) {
        line.kind = LineKind::kWhole;
        return line;
      }
      if (!whole && FitSplit(lit, slope, low, &line.split)) {
        line.kind = LineKind::kSplit;
        return line;
      }
    }
  }
  return LitLine{};
}

// For a weight w below 255, x * w / 255 (truncated) equals
// (x * (w * 257 + 1)) >> 16 for every byte x: the scaled product lies at
// or above x * w / 255 by less than 255 / 65536, short of the 1 / 255 to
// the next integer. That is one high-half multiply per sample instead of a
// multiply and a division. Each call checks its two scales on all 256
// bytes; a weight of 255 (or a failed check) keeps the division.
struct FadeScales {
  bool exact = false;
  uint16_t from = 0;
  uint16_t to = 0;
};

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

FadeScales FitScales(int32_t weight) {
  FadeScales scales;
  scales.exact =
      ScaleFits(weight, &scales.from) && ScaleFits(255 - weight, &scales.to);
  return scales;
}

// Per-call values: which base picture, the cross-fade weight of "from" and
// the brightened value of every 8-bit sample.
struct FlashStep {
  FlashBase base = FlashBase::kFrom;
  int32_t fromWeight = 0;  // w, used only while cross-fading
  FadeScales scales;       // the planar /255 cross-fade as multiplies
  std::array<uint8_t, 256> lit{};
  LitLine line;

  bool OnLine() const { return line.kind != LineKind::kTable; }

  // Calls fn with the fitted line; only when OnLine().
  template <class Fn>
  void WithLine(Fn&& fn) const {
    if (line.kind == LineKind::kWhole) {
      fn(line.whole);
    } else {
      fn(line.split);
    }
  }

  static FlashStep From(const TransParams& params) {
    const double f = SmoothPosition(params) / params.duration;
    FlashStep step;
    if (f >= kCrossFadeStart && f < kCrossFadeEnd) {
      step.base = FlashBase::kCrossFade;
      // 254 at f = 0.3: in double 0.7 - 0.3 falls just short of 0.4.
      step.fromWeight = TruncToInt32((kCrossFadeEnd - f) / 0.4 * 255.0);
      step.scales = FitScales(step.fromWeight);
    } else if (f >= kCrossFadeEnd) {
      step.base = FlashBase::kTo;
    }  // below 0.3, and a NaN fraction, keep "from"
    const double g = f < 0.5 ? f : 1 - f;
    const double factor = 4 * g + 1;
    for (int32_t v = 0; v < 256; ++v) {
      // Far outside the transition the factor turns negative; the result
      // is held to 0 there as it is held to 255 above.
      step.lit[v] = static_cast<uint8_t>(
          ClampInt(TruncToInt32(factor * (v + kLift)), 0, 255));
    }
    step.line = FitLine(step.lit, factor);
    return step;
  }
};

// The loops below run over whole blocks of 16 samples, which the compiler
// turns into vector code without a scalar remainder; the last few samples
// of a run take the scalar path, through the table.
constexpr size_t kBlock = 16;
constexpr size_t kLanes = kBlock / 2;
constexpr size_t WholeBlocks(size_t count) { return count & ~(kBlock - 1); }

// A block of 16 bytes as eight 16-bit lanes of two bytes each. Lighting
// treats every byte alike, so which byte of a lane comes first in memory
// does not matter; lighting the low byte and the high byte in place spares
// the unpacking to one byte per lane and back.
struct Pairs {
  uint16_t lanes[kLanes];

  void Load(const uint8_t* bytes) { std::memcpy(lanes, bytes, kBlock); }
  void Store(uint8_t* bytes) const { std::memcpy(bytes, lanes, kBlock); }
};

template <class Line>
inline uint16_t LightPair(const Line& line, uint16_t low, uint16_t high) {
  return static_cast<uint16_t>(line.Light(low) | (line.Light(high) << 8));
}

// out[i] = lit[in[i]] over whole blocks, on the line.
template <class Line>
void LightBlocks(const Line line, uint8_t* __restrict out,
                 const uint8_t* __restrict in, size_t bulk) {
  for (size_t block = 0; block < bulk; block += kBlock) {
    Pairs pairs;
    pairs.Load(in + block);
    for (size_t j = 0; j < kLanes; ++j) {
      const uint16_t lane = pairs.lanes[j];
      pairs.lanes[j] = LightPair(line, lane & 0xff, lane >> 8);
    }
    pairs.Store(out + block);
  }
}

// out[i] = lit[in[i]].
void LightRow(const FlashStep& step, uint8_t* __restrict out,
              const uint8_t* __restrict in, size_t count) {
  const uint8_t* lit = step.lit.data();
  size_t i = 0;
  if (step.OnLine()) {
    i = WholeBlocks(count);
    step.WithLine([&](const auto& line) { LightBlocks(line, out, in, i); });
  }
  for (; i < count; ++i) out[i] = lit[in[i]];
}

// The same over samples already cross-faded into the output.
void LightInPlace(const FlashStep& step, uint8_t* samples, size_t count) {
  const uint8_t* lit = step.lit.data();
  for (size_t i = 0; i < count; ++i) samples[i] = lit[samples[i]];
}

// The /255 cross-fade of one sample, "from" as A, in 16-bit lanes.
inline uint16_t CrossFadeDiv255Lanes(uint16_t from, uint16_t to, uint16_t wa,
                                     uint16_t wb) {
  const uint16_t a = static_cast<uint16_t>(from * wa);
  const uint16_t b = static_cast<uint16_t>(to * wb);
  return static_cast<uint16_t>(Div255Narrow(a) + Div255Narrow(b));
}

inline uint16_t FadeScaled(const FadeScales& scales, uint16_t from,
                           uint16_t to) {
  return static_cast<uint16_t>(HighHalf(from, scales.from) +
                               HighHalf(to, scales.to));
}

// The /255 cross-fade of whole blocks through the scales, two bytes per
// lane.
void CrossFadeScaledBlocks(const FadeScales scales, uint8_t* __restrict out,
                           const uint8_t* __restrict from,
                           const uint8_t* __restrict to, size_t bulk) {
  for (size_t block = 0; block < bulk; block += kBlock) {
    Pairs a;
    Pairs b;
    a.Load(from + block);
    b.Load(to + block);
    for (size_t j = 0; j < kLanes; ++j) {
      const uint16_t low = FadeScaled(scales, a.lanes[j] & 0xff, b.lanes[j] & 0xff);
      const uint16_t high = FadeScaled(scales, a.lanes[j] >> 8, b.lanes[j] >> 8);
      a.lanes[j] = static_cast<uint16_t>(low | (high << 8));
    }
    a.Store(out + block);
  }
}

// The /255 cross-fade of a run, "from" as A.
void CrossFadeDiv255(const FlashStep& step, uint8_t* __restrict out,
                     const uint8_t* __restrict from,
                     const uint8_t* __restrict to, size_t count) {
  const int32_t weight = step.fromWeight;
  const size_t bulk = WholeBlocks(count);
  if (step.scales.exact) {
    CrossFadeScaledBlocks(step.scales, out, from, to, bulk);
  } else {
    const uint16_t wa = static_cast<uint16_t>(weight);
    const uint16_t wb = static_cast<uint16_t>(255 - weight);
    for (size_t i = 0; i < bulk; ++i) {
      out[i] =
          static_cast<uint8_t>(CrossFadeDiv255Lanes(from[i], to[i], wa, wb));
    }
  }
  for (size_t i = bulk; i < count; ++i) {
    out[i] = BlendDiv255(from[i], to[i], weight);
  }
}

// The /255 cross-fade of whole blocks lit on the line in the same pass, so
// the faded samples never leave the registers. `fade` maps a "from" and a
// "to" byte to the faded one.
template <class Line, class Fade>
void CrossFadeLitBlocks(const Line line, const Fade fade,
                        uint8_t* __restrict out,
                        const uint8_t* __restrict from,
                        const uint8_t* __restrict to, size_t bulk) {
  for (size_t block = 0; block < bulk; block += kBlock) {
    Pairs a;
    Pairs b;
    a.Load(from + block);
    b.Load(to + block);
    for (size_t j = 0; j < kLanes; ++j) {
      const uint16_t low = fade(a.lanes[j] & 0xff, b.lanes[j] & 0xff);
      const uint16_t high = fade(a.lanes[j] >> 8, b.lanes[j] >> 8);
      a.lanes[j] = LightPair(line, low, high);
    }
    a.Store(out + block);
  }
}

// The /255 cross-fade of a run, lit; only on the line.
void CrossFadeDiv255Lit(const FlashStep& step, uint8_t* __restrict out,
                        const uint8_t* __restrict from,
                        const uint8_t* __restrict to, size_t count) {
  const size_t bulk = WholeBlocks(count);
  step.WithLine([&](const auto& line) {
    if (step.scales.exact) {
      const FadeScales scales = step.scales;
      const auto fade = [scales](uint16_t a, uint16_t b) {
        return FadeScaled(scales, a, b);
      };
      CrossFadeLitBlocks(line, fade, out, from, to, bulk);
    } else {
      const uint16_t wa = static_cast<uint16_t>(step.fromWeight);
      const uint16_t wb = static_cast<uint16_t>(255 - step.fromWeight);
      const auto fade = [wa, wb](uint16_t a, uint16_t b) {
        return CrossFadeDiv255Lanes(a, b, wa, wb);
      };
      CrossFadeLitBlocks(line, fade, out, from, to, bulk);
    }
  });
  const uint8_t* lit = step.lit.data();
  for (size_t i = bulk; i < count; ++i) {
    out[i] = lit[BlendDiv255(from[i], to[i], step.fromWeight)];
  }
}

// Per-byte weights of a block of packed bytes: the first three bytes
// ((A*w) >> 8) + ((B*(255-w)) >> 8), the fourth taken from "from", which
// is the same sum with weights 256 and 0 (255 x 256 still fits 16 bits).
struct PackedWeights {
  uint16_t from[kBlock];
  uint16_t to[kBlock];

  explicit PackedWeights(int32_t weight) {
    for (size_t j = 0; j < kBlock; ++j) {
      const bool fourth = j % kBytesPerPixel == 3;
      from[j] = static_cast<uint16_t>(fourth ? 256 : weight);
      to[j] = static_cast<uint16_t>(fourth ? 0 : 255 - weight);
    }
  }
};

inline uint16_t CrossFadeShift8Lanes(uint8_t from, uint8_t to, uint16_t wa,
                                     uint16_t wb) {
  const uint16_t a = static_cast<uint16_t>(from * wa);
  const uint16_t b = static_cast<uint16_t>(to * wb);
  return static_cast<uint16_t>((a >> 8) + (b >> 8));
}

// The scalar packed cross-fade of whole pixels from `start` to `bytes`.
void CrossFadeShift8Tail(uint8_t* __restrict out, const uint8_t* __restrict from,
                         const uint8_t* __restrict to, int32_t weight,
                         size_t start, size_t bytes) {
  for (size_t i = start; i < bytes; i += kBytesPerPixel) {
    for (size_t byte = i; byte < i + 3; ++byte) {
      out[byte] = BlendShift8(from[byte], to[byte], weight);
    }
    out[i + 3] = from[i + 3];
  }
}

// The packed cross-fade of a run of whole pixels.
void CrossFadeShift8(uint8_t* __restrict out, const uint8_t* __restrict from,
                     const uint8_t* __restrict to, int32_t weight,
                     size_t bytes) {
  const PackedWeights weights(weight);
  const size_t bulk = WholeBlocks(bytes);
  for (size_t block = 0; block < bulk; block += kBlock) {
    for (size_t j = 0; j < kBlock; ++j) {
      const size_t i = block + j;
      out[i] = static_cast<uint8_t>(CrossFadeShift8Lanes(
          from[i], to[i], weights.from[j], weights.to[j]));
    }
  }
  CrossFadeShift8Tail(out, from, to, weight, bulk, bytes);
}

// The packed cross-fade of whole blocks lit on the line in the same pass,
// one byte per 16-bit lane.
template <class Line>
void CrossFadeShift8LitBytes(const Line line, int32_t weight,
                             uint8_t* __restrict out,
                             const uint8_t* __restrict from,
                             const uint8_t* __restrict to, size_t bulk) {
  const PackedWeights weights(weight);
  for (size_t block = 0; block < bulk; block += kBlock) {
    for (size_t j = 0; j < kBlock; ++j) {
      const size_t i = block + j;
      out[i] = static_cast<uint8_t>(line.Light(CrossFadeShift8Lanes(
          from[i], to[i], weights.from[j], weights.to[j])));
    }
  }
}

// The same with two bytes per 16-bit lane, when a lane's low byte comes
// first in memory. The low halves then hold pixel bytes 0 and 2, so
// (A*w) >> 8 is the high half of A * (w << 8); bytes 1 and 3 stay in the
// high halves as A << 8, where the high half of (A << 8) * w is (A*w) >> 8
// again and a weight of 256 keeps the fourth byte whole. No unpacking and
// no shifts of the products.
template <class Line>
void CrossFadeShift8LitPairs(const Line line, int32_t weight,
                             uint8_t* __restrict out,
                             const uint8_t* __restrict from,
                             const uint8_t* __restrict to, size_t bulk) {
  const uint16_t lowFrom = static_cast<uint16_t>(weight << 8);
  const uint16_t lowTo = static_cast<uint16_t>((255 - weight) << 8);
  uint16_t highFrom[kLanes];
  uint16_t highTo[kLanes];
  for (size_t j = 0; j < kLanes; ++j) {
    const bool fourth = j % 2 == 1;  // its high byte is byte 2j + 1 = 3 mod 4
    highFrom[j] = static_cast<uint16_t>(fourth ? 256 : weight);
    highTo[j] = static_cast<uint16_t>(fourth ? 0 : 255 - weight);
  }
  for (size_t block = 0; block < bulk; block += kBlock) {
    Pairs a;
    Pairs b;
    a.Load(from + block);
    b.Load(to + block);
    for (size_t j = 0; j < kLanes; ++j) {
      const uint16_t low = static_cast<uint16_t>(
          HighHalf(a.lanes[j] & 0xff, lowFrom) +
          HighHalf(b.lanes[j] & 0xff, lowTo));
      const uint16_t high = static_cast<uint16_t>(
          HighHalf(a.lanes[j] & 0xff00, highFrom[j]) +
          HighHalf(b.lanes[j] & 0xff00, highTo[j]));
      a.lanes[j] = LightPair(line, low, high);
    }
    a.Store(out + block);
  }
}

inline bool LowByteFirst() {
  const uint16_t one = 1;
  uint8_t bytes[2];
  std::memcpy(bytes, &one, 2);
  return bytes[0] == 1;
}

// The packed cross-fade lit, all of a run of whole pixels; only on the line.
void CrossFadeShift8Lit(const FlashStep& step, uint8_t* __restrict out,
                        const uint8_t* __restrict from,
                        const uint8_t* __restrict to, size_t bytes) {
  const size_t bulk = WholeBlocks(bytes);
  const int32_t weight = step.fromWeight;
  step.WithLine([&](const auto& line) {
    if (LowByteFirst()) {
      CrossFadeShift8LitPairs(line, weight, out, from, to, bulk);
    } else {
      CrossFadeShift8LitBytes(line, weight, out, from, to, bulk);
    }
  });
  CrossFadeShift8Tail(out, from, to, weight, bulk, bytes);
  LightInPlace(step, out + bulk, bytes - bulk);
}

// Without a line, rows are drawn in pieces of this many samples, small
// enough that a cross-faded piece is looked up while it is still in the
// first-level cache.
constexpr size_t kPiece = 2048;

// One planar row of base samples, /255 cross-fade with "from" as A; the
// luma rows pass through the brightening, the chroma rows do not.
void DrawPlanarRow(const FlashStep& step, bool lit, int32_t samples,
                   uint8_t* out, const uint8_t* from, const uint8_t* to) {
  const size_t count = static_cast<size_t>(samples);
  const uint8_t* base = step.base == FlashBase::kTo ? to : from;
  if (step.base != FlashBase::kCrossFade) {
    if (lit) {
      LightRow(step, out, base, count);
    } else {
      std::memcpy(out, base, count);
    }
  } else if (!lit) {
    CrossFadeDiv255(step, out, from, to, count);
  } else if (step.OnLine()) {
    CrossFadeDiv255Lit(step, out, from, to, count);
  } else {
    for (size_t start = 0; start < count; start += kPiece) {
      const size_t piece = std::min(kPiece, count - start);
      CrossFadeDiv255(step, out + start, from + start, to + start, piece);
      LightInPlace(step, out + start, piece);
    }
  }
}

}  // namespace
}  // namespace erasefx

using namespace erasefx;

void TrFlashYUV(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                const TransParams* params) {
  PlanarFrames frames;
  if (!OpenPlanar(out, from, to, &frames)) return;
  const FlashStep step = FlashStep::From(*params);

  for (int32_t y = 0; y < frames.height; ++y) {
    DrawPlanarRow(step, true, frames.width, frames.outY.Row(y),
                  frames.fromY.Row(y), frames.toY.Row(y));
  }
  for (int32_t cy = 0; cy < frames.chromaHeight; ++cy) {
    DrawPlanarRow(step, false, frames.chromaWidth, frames.outU.Row(cy),
                  frames.fromU.Row(cy), frames.toU.Row(cy));
    DrawPlanarRow(step, false, frames.chromaWidth, frames.outV.Row(cy),
                  frames.fromV.Row(cy), frames.toV.Row(cy));
  }
}

void TrFlashRGB(ImageHandle out, ImageHandle from, ImageHandle to,
                const TransParams* params) {
  PackedImages images;
  if (!OpenPacked(out, from, to, &images)) return;
  const FlashStep step = FlashStep::From(*params);
  const size_t bytes = images.ImageBytes();

  if (step.base != FlashBase::kCrossFade) {
    const uint8_t* base = step.base == FlashBase::kTo ? images.to : images.from;
    LightRow(step, images.out, base, bytes);
    return;
  }
  // The first three bytes cross-fade; the fourth is taken from "from".
  // Then all four are lit.
  if (step.OnLine()) {
    CrossFadeShift8Lit(step, images.out, images.from, images.to, bytes);
    return;
  }
  for (size_t start = 0; start < bytes; start += kPiece) {
    const size_t count = std::min(kPiece, bytes - start);
    uint8_t* out = images.out + start;
    CrossFadeShift8(out, images.from + start, images.to + start,
                    step.fromWeight, count);
    LightInPlace(step, out, count);
  }
}
