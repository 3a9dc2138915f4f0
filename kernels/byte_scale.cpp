/*
 * Scales bytes as (v - offset) * weight + base, either into a 256-entry table or in place over a
 * row. The public calls go through Kernels(); both plain loops share Scaled, so a table entry and
 * a directly scaled byte agree.
 */
#include "kernels/byte_scale.h"

#include "frame/counts.h"
#include "kernels/table.h"

namespace erasefx {
namespace {

inline uint8_t Scaled(int32_t v, float weight, int32_t offset, float base) {
  // The cast keeps the low byte without clamping: a result of 300 is stored as 44, so weight and
  // base must keep results in range.
  return static_cast<uint8_t>(
      TruncFloatToInt32(static_cast<float>(v - offset) * weight + base));
}

}  // namespace

void FillScaledByteTablePlain(float weight, int32_t offset, float base,
                              ByteTable* table) {
  for (int32_t v = 0; v < 256; ++v) {
    (*table)[static_cast<size_t>(v)] = Scaled(v, weight, offset, base);
  }
}

void ScaleBytesPlain(float weight, int32_t offset, float base, int32_t count,
                     uint8_t* bytes) {
  for (int32_t i = 0; i < count; ++i)
    bytes[i] = Scaled(bytes[i], weight, offset, base);
}

void ScaleBytes(float weight, int32_t offset, float base, int32_t count,
                uint8_t* bytes) {
  Kernels().scaleBytes(weight, offset, base, count, bytes);
}

void FillScaledByteTable(float weight, int32_t offset, float base,
                         ByteTable* table) {
  Kernels().fillScaledByteTable(weight, offset, base, table);
}

}  // namespace erasefx
