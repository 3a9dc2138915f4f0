// The vector form of the float conversion rule: every lane gives what
// TruncFloatToInt32 gives, NaN, infinities and out-of-range values included.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "frame/counts.h"
#include "frame/cpu.h"
#include "kernels/x86/vector_trunc.h"

namespace erasefx {
namespace {

// Values where truncation is easy to get wrong, each with its sign flipped.
std::vector<float> HardValues() {
  const float kInf = std::numeric_limits<float>::infinity();
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> values = {0.0f,
                               0.5f,
                               0.999999f,
                               1.0f,
                               1.5f,
                               254.99998f,
                               255.0f,
                               8388607.5f,
                               16777216.0f,
                               2147483520.0f,  // the last float below 2^31
                               2147483648.0f,
                               4294967296.0f,
                               1e30f,
                               kInf,
                               kNaN,
                               std::numeric_limits<float>::denorm_min(),
                               std::numeric_limits<float>::min()};
  // The count is fixed before the loop because each push_back grows the vector; testing against
  // values.size() would never end.
  const size_t count = values.size();
  for (size_t i = 0; i < count; ++i) values.push_back(-values[i]);
  std::mt19937 rng(7);
  for (int i = 0; i < 4000; ++i) {
    // Random bits rather than random numbers, so exponents are spread evenly: roughly half the
    // values lie below 1 in size and over a third at 2^31 or beyond, NaNs among them.
    const uint32_t bits = static_cast<uint32_t>(rng());
    float v;
    std::memcpy(&v, &bits, sizeof v);
    values.push_back(v);
  }
  while (values.size() % 8 != 0) values.push_back(0.0f);
  // 17 values, their 17 negatives and 4000 random ones make 4034, padded to 4040, so loops loading
  // 4 or 8 lanes never read past the end.
  return values;
}

std::vector<int32_t> ScalarRule(const std::vector<float>& values) {
  std::vector<int32_t> out;
  for (float v : values) out.push_back(TruncFloatToInt32(v));
  return out;
}

TEST(VectorTrunc, KnownLanes) {
  // The bare SSE conversion gives INT32_MIN for 2^31 and for NaN, so lanes 1 and 2 show that the
  // rule is applied on top; -1.7 tells truncation (-1) from rounding or floor (-2).
  const float in[4] = {-1.7f, 2147483648.0f, std::numeric_limits<float>::quiet_NaN(),
                       -3e9f};
  int32_t out[4];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   TruncFloatToInt32Sse2(_mm_loadu_ps(in)));
  EXPECT_EQ(out[0], -1);
  EXPECT_EQ(out[1], INT32_MAX);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[3], INT32_MIN);
}

TEST(VectorTrunc, Sse2LanesFollowTheScalarRule) {
  const std::vector<float> values = HardValues();
  std::vector<int32_t> lanes(values.size());
  for (size_t i = 0; i < values.size(); i += 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&lanes[i]),
                     TruncFloatToInt32Sse2(_mm_loadu_ps(&values[i])));
  }
  EXPECT_EQ(lanes, ScalarRule(values));
}

// The attribute enables AVX2 for this function alone, so call it only once the processor is known
// to have it. Lanes must already be as long as values, a multiple of 8.
__attribute__((target("avx2"))) void TruncAvx2(const std::vector<float>& values,
                                               std::vector<int32_t>* lanes) {
  for (size_t i = 0; i < values.size(); i += 8) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(&(*lanes)[i]),
                        TruncFloatToInt32Avx2(_mm256_loadu_ps(&values[i])));
  }
  // Clears the upper register halves, which could otherwise slow SSE code that runs afterwards.
  _mm256_zeroupper();
}

TEST(VectorTrunc, Avx2LanesFollowTheScalarRule) {
  // Without this check, an older processor would stop on an illegal instruction.
  if (ProcessorSimdLevel() != SimdLevel::kAvx2) GTEST_SKIP() << "no AVX2";
  const std::vector<float> values = HardValues();
  std::vector<int32_t> lanes(values.size());
  TruncAvx2(values, &lanes);
  EXPECT_EQ(lanes, ScalarRule(values));
}

}  // namespace
}  // namespace erasefx
