// A 256-entry table that scales every byte value by one weight, for
// renderers that apply one per-row scaling to many samples: the table costs
// 256 conversions, each sample then a look-up. Every level of frame/cpu.h
// computes the same single-precision operations, so all give the same table.
#pragma once

#include <array>
#include <cstdint>

#include "frame/cpu.h"

namespace erasefx {

using ByteTable = std::array<uint8_t, 256>;

// For every byte value v, in single precision:
//   table[v] = TruncFloatToInt32((float)(v - offset) * weight + base)
// stored as its low byte. The level in force (ActiveSimdLevel) decides how
// many entries are computed at once.
void FillScaledByteTable(float weight, int32_t offset, float base, ByteTable* table);

}  // namespace erasefx
