/*
 * Copies the odd-indexed bytes of a row, from the start or resuming partway.
 */
#include "kernels/odd_bytes.h"

#include "kernels/table.h"

namespace erasefx {

void OddBytesFrom(const uint8_t* row, int32_t k, int32_t count, uint8_t* out) {
  // k counts outputs, not row bytes: k = 8 reads row[17].
  for (; k < count; ++k) out[k] = row[2 * k + 1];
}

void OddBytesPlain(const uint8_t* row, int32_t count, uint8_t* out) {
  OddBytesFrom(row, 0, count, out);
}

void OddBytes(const uint8_t* row, int32_t count, uint8_t* out) {
  Kernels().oddBytes(row, count, out);
}

}  // namespace erasefx
