/*
 * Blends two byte runs with a separate weight pair per sample, through the routine Kernels()
 * supplies or the plain loop here.
 */
#include "kernels/float_blend.h"

#include "frame/counts.h"
#include "kernels/table.h"

namespace erasefx {
namespace {

constexpr float kFull = 255.0f;

inline uint8_t BlendByte(float fromWeight, float toWeight, uint8_t from,
                         uint8_t to) {
  // Weights are on a 0 to 255 scale: 200 and 100, both weighted 127.5, give 100 + 50 = 150.
  // Dividing the sum once instead could round differently and break equality with the other
  // levels.
  const float sum = static_cast<float>(from) * fromWeight / kFull +
                    static_cast<float>(to) * toWeight / kFull;
  return static_cast<uint8_t>(TruncFloatToInt32(sum));
}

}  // namespace

void BlendBytesFloatPlain(const float* fromWeight, const float* toWeight,
                          int32_t count, uint8_t* out, const uint8_t* from,
                          const uint8_t* to) {
  for (int32_t i = 0; i < count; ++i) {
    out[i] = BlendByte(fromWeight[i], toWeight[i], from[i], to[i]);
  }
}

void BlendBytesFloat(const float* fromWeight, const float* toWeight, int32_t count,
                     uint8_t* out, const uint8_t* from, const uint8_t* to) {
  Kernels().blendBytesFloat(fromWeight, toWeight, count, out, from, to);
}

}  // namespace erasefx
