// The SSE2 byte scaling, which the AVX2 one finishes its rows with.
#pragma once

#include <cstdint>

namespace erasefx {

void ScaleBytesSse2(float weight, int32_t offset, float base, int32_t count,
                    uint8_t* bytes);

}  // namespace erasefx
