// DoorWay's reflection: a 256-entry table that scales every byte value by one
// weight, for renderers that apply one per-row scaling to many samples: the table
// costs 256 conversions, each sample then a look-up; and the same scaling applied to
// a row of bytes in place. Every level of kernels/table.h computes the same
// single-precision operations, so all give the same table.
#pragma once

#include <array>
#include <cstdint>

namespace erasefx {

using ByteTable = std::array<uint8_t, 256>;

// For every byte value v, in single precision:
//   table[v] = TruncFloatToInt32((float)(v - offset) * weight + base)
// stored as its low byte. The level in force (kernels/table.h) decides how
// many entries are computed at once.
void FillScaledByteTable(float weight, int32_t offset, float base, ByteTable* table);

// bytes[i] = table[bytes[i]] for i < count, the table being the one above,
// computed for each byte instead of looked up: where a scaling is used for a
// few hundred bytes only, its lanes cost less than filling the table and the
// look-ups one by one. Gives the same bytes at every level.
void ScaleBytes(float weight, int32_t offset, float base, int32_t count,
                uint8_t* bytes);

// The plain versions, one byte at a time.
void FillScaledByteTablePlain(float weight, int32_t offset, float base,
                              ByteTable* table);
void ScaleBytesPlain(float weight, int32_t offset, float base, int32_t count,
                     uint8_t* bytes);

}  // namespace erasefx
