// The lane forms of the conversion rules the Advanced SIMD kernels stand on:
// every lane gives what TruncFloatToInt32 and ClampInt(TruncToInt32(v), 0,
// limit) give, NaN, infinities and out-of-range values included, and the
// byte narrowings keep what the scalar stores keep.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "frame/counts.h"
#include "kernels/arm/neon_lanes.h"

namespace erasefx {
namespace {

using namespace neon_lanes;

// Values where truncation is easy to get wrong, each with its sign flipped,
// then random bit patterns.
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
                               255.5f,
                               8388607.5f,
                               16777216.0f,
                               2147483520.0f,
                               2147483648.0f,
                               4294967296.0f,
                               1e30f,
                               kInf,
                               kNaN,
                               std::numeric_limits<float>::denorm_min(),
                               std::numeric_limits<float>::min()};
  const size_t count = values.size();
  for (size_t i = 0; i < count; ++i) values.push_back(-values[i]);
  std::mt19937 rng(7);
  for (int i = 0; i < 4000; ++i) {
    const uint32_t bits = static_cast<uint32_t>(rng());
    float v;
    std::memcpy(&v, &bits, sizeof v);
    values.push_back(v);
  }
  while (values.size() % 4 != 0) values.push_back(0.0f);
  return values;
}

TEST(NeonLanes, TruncFollowsTheScalarRule) {
  const std::vector<float> values = HardValues();
  for (size_t i = 0; i < values.size(); i += 4) {
    int32_t lanes[4];
    vst1q_s32(lanes, Trunc4(vld1q_f32(&values[i])));
    for (size_t k = 0; k < 4; ++k) {
      ASSERT_EQ(lanes[k], TruncFloatToInt32(values[i + k])) << values[i + k];
      ASSERT_EQ(lanes[k], TruncToInt32(static_cast<double>(values[i + k])));
    }
  }
}

TEST(NeonLanes, ClampedTruncFollowsTheClampedRule) {
  const std::vector<float> values = HardValues();
  for (int32_t limit : {0, 1, 255, 1919, INT32_MAX}) {
    for (size_t i = 0; i < values.size(); i += 4) {
      int32_t lanes[4];
      vst1q_s32(lanes, ClampedTrunc4(vld1q_f32(&values[i]), vdupq_n_s32(limit)));
      for (size_t k = 0; k < 4; ++k) {
        ASSERT_EQ(lanes[k],
                  ClampInt(TruncToInt32(static_cast<double>(values[i + k])), 0,
                           limit))
            << values[i + k] << " limit " << limit;
      }
    }
  }
}

TEST(NeonLanes, BytesWidenAndNarrowAsStoresDo) {
  const uint8_t bytes[4] = {0, 1, 128, 255};
  uint32_t wide[4];
  vst1q_u32(wide, WidenBytes4(bytes));
  EXPECT_EQ(wide[0], 0u);
  EXPECT_EQ(wide[2], 128u);
  EXPECT_EQ(wide[3], 255u);

  // Results of 0 to 255 are stored as they are, and only four bytes.
  const int32_t averages[4] = {0, 7, 254, 255};
  uint8_t out[6] = {9, 9, 9, 9, 9, 9};
  StoreBytes4(vld1q_s32(averages), out + 1);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 6),
            (std::vector<uint8_t>{9, 0, 7, 254, 255, 9}));

  // Any 32-bit value keeps its low byte, as a cast to uint8_t does.
  const int32_t values[16] = {0,    255,    256,        -1,   INT32_MAX, INT32_MIN,
                              1000, -300,   0x12345678, 511,  -256,      42,
                              257,  0x7F00, -129,       65535};
  uint8_t low[16];
  vst1q_u8(low, LowBytes16(vld1q_s32(values), vld1q_s32(values + 4),
                           vld1q_s32(values + 8), vld1q_s32(values + 12)));
  for (size_t k = 0; k < 16; ++k)
    EXPECT_EQ(low[k], static_cast<uint8_t>(values[k])) << k;
}

}  // namespace
}  // namespace erasefx
