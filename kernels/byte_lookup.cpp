#include "kernels/byte_lookup.h"

#include <algorithm>

#include "frame/counts.h"
#include "kernels/table.h"

namespace erasefx {
namespace {

constexpr int32_t kMaxSlope = 3 << kLineShift;

// The offsets that reproduce every table entry with `slope`, as the range
// [low, high]; empty when low > high. An entry of 255 only asks for 255 or
// more, since the line is held to 255.
bool OffsetsFor(const ByteTable& table, int64_t slope, int64_t* low, int64_t* high) {
  *low = 0;
  *high = int64_t{1} << 62;
  for (int64_t v = 0; v < 256; ++v) {
    *low = std::max(*low, (int64_t{table[v]} << kLineShift) - slope * v);
    if (table[v] < 255) {
      *high =
          std::min(*high, ((int64_t{table[v]} + 1) << kLineShift) - 1 - slope * v);
    }
  }
  return *low <= *high && *low <= (int64_t{1} << 22);
}

template <class Line>
bool Reproduces(const Line& line, const ByteTable& table) {
  for (int32_t v = 0; v < 256; ++v) {
    if (line.Map(static_cast<uint16_t>(v)) != table[v]) return false;
  }
  return true;
}

// The whole form, when a multiple of 256 lies in [low, high] and the
// 16-bit sum cannot wrap (the scaled product is at most 255 * slope / 256).
bool FitWhole(const ByteTable& table, int32_t slope, int64_t low, int64_t high,
              WholeLine* line) {
  const int64_t offsetHigh = (low + 255) >> 8;
  if (offsetHigh * 256 > high) return false;
  if (255 * slope / 256 + offsetHigh > 65535) return false;
  line->slope = static_cast<uint16_t>(slope);
  line->offsetHigh = static_cast<uint16_t>(offsetHigh);
  return Reproduces(*line, table);
}

// The split form with the lowest offset, when its 16-bit sums cannot wrap.
bool FitSplit(const ByteTable& table, int32_t slope, int64_t low, SplitLine* line) {
  line->slopeHigh = static_cast<uint16_t>(slope >> 8);
  line->slopeLow = static_cast<uint16_t>(slope & 255);
  const int64_t offsetHigh = low >> 8;
  if (255 * int64_t{line->slopeHigh} + offsetHigh + 255 > 65535) return false;
  line->offsetHigh = static_cast<uint16_t>(offsetHigh);
  line->offsetLow = static_cast<uint16_t>(low & 255);
  return Reproduces(*line, table);
}

// out[i] = line(in[i]) over whole blocks.
template <class Line>
void MapBlocks(const Line line, uint8_t* out, const uint8_t* in, size_t bulk) {
  for (size_t block = 0; block < bulk; block += kLaneBlock) {
    Pairs pairs;
    pairs.Load(in + block);
    for (size_t j = 0; j < kLanes; ++j) {
      const uint16_t lane = pairs.lanes[j];
      pairs.lanes[j] = MapPair(line, lane & 0xff, lane >> 8);
    }
    pairs.Store(out + block);
  }
}

}  // namespace

ByteMap::ByteMap(const ByteTable& table, double slope) : table_(table) {
  // A slope below 0 (or NaN) starts from 0, which fits an all-zero table.
  const double scaled = slope * static_cast<double>(1 << kLineShift);
  const int32_t nearest = ClampInt(TruncToInt32(scaled + 0.5), 0, kMaxSlope);
  constexpr int32_t kSteps[] = {0, 1, -1, 2, -2, 3, -3};
  // The slopes next to the guess, the whole form first.
  for (const bool whole : {true, false}) {
    for (int32_t step : kSteps) {
      const int32_t candidate = nearest + step;
      if (candidate < 0 || candidate > kMaxSlope) continue;
      int64_t low = 0;
      int64_t high = 0;
      if (!OffsetsFor(table_, candidate, &low, &high)) continue;
      if (whole && FitWhole(table_, candidate, low, high, &whole_)) {
        kind_ = Kind::kWhole;
        return;
      }
      if (!whole && FitSplit(table_, candidate, low, &split_)) {
        kind_ = Kind::kSplit;
        return;
      }
    }
  }
}

void ByteMap::Map(uint8_t* out, const uint8_t* in, size_t count) const {
  size_t i = 0;
  if (OnLine() && Kernels().lanes) {
    i = WholeBlocks(count);
    WithLine([&](const auto& line) { MapBlocks(line, out, in, i); });
  }
  for (; i < count; ++i) out[i] = table_[in[i]];
}

}  // namespace erasefx
