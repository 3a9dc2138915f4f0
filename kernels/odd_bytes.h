// CrossZoom's deciding chroma draws: every second byte of a row. Plain
// here; sixteen bytes at a time in kernels/x86/odd_bytes_sse2.cpp.
#pragma once

#include <cstdint>

namespace erasefx {

// The bytes row[1], row[3], ..., row[2 count - 1] into out.
void OddBytes(const uint8_t* row, int32_t count, uint8_t* out);

// The plain version, and the vector one's remainder from k on.
void OddBytesFrom(const uint8_t* row, int32_t k, int32_t count, uint8_t* out);
void OddBytesPlain(const uint8_t* row, int32_t count, uint8_t* out);

}  // namespace erasefx
