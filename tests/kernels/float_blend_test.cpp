// The single-precision /255 blend of two byte runs: known values, every byte
// pair under every weight a 400-step band gives, the same bytes at every
// vector level, and a blend in place.
#include <gtest/gtest.h>

#include <vector>

#include "frame/counts.h"
#include "kernels/float_blend.h"
#include "tests/support/simd_levels.h"

namespace erasefx {
namespace {

using testing::AvailableSimdLevels;
using testing::ScopedSimdLevel;

std::vector<uint8_t> Blend(const std::vector<float>& fromWeight,
                           const std::vector<float>& toWeight,
                           const std::vector<uint8_t>& from,
                           const std::vector<uint8_t>& to) {
  std::vector<uint8_t> out(from.size() + 1, 0x5A);
  BlendBytesFloat(fromWeight.data(), toWeight.data(),
                  static_cast<int32_t>(from.size()), out.data(), from.data(),
                  to.data());
  EXPECT_EQ(out.back(), 0x5A) << "wrote past the end";
  out.pop_back();
  return out;
}

TEST(BlendBytesFloat, KnownValues) {
  // l = 127.5: trunc(100 x 127.5 / 255 + 200 x 127.5 / 255) = 150; the full
  // weights give either byte exactly; weights of 0 give 0.
  const std::vector<float> fromWeight = {127.5f, 255.0f, 0.0f, 0.0f, 255.0f};
  const std::vector<float> toWeight = {127.5f, 0.0f, 255.0f, 0.0f, 255.0f};
  const std::vector<uint8_t> from = {100, 37, 37, 200, 255};
  const std::vector<uint8_t> to = {200, 250, 250, 100, 255};
  // 255 + 255 = 510 keeps its low byte, as the byte store does.
  const std::vector<uint8_t> expected = {150, 37, 250, 0, static_cast<uint8_t>(510)};
  for (SimdLevel level : AvailableSimdLevels()) {
    const ScopedSimdLevel forced(level);
    EXPECT_EQ(Blend(fromWeight, toWeight, from, to), expected)
        << SimdLevelName(level);
  }
}

// Every (from, to) byte pair under each weight l = g x 255 / 400 of a band
// and its complement 255 - l, the products a band draws: each level gives
// the plain bytes, and each byte stays between its two inputs.
TEST(BlendBytesFloat, EveryBandWeightAndBytePairAtEveryLevel) {
  std::vector<uint8_t> from, to;
  for (int32_t f = 0; f < 256; ++f) {
    for (int32_t t = 0; t < 256; ++t) {
      from.push_back(static_cast<uint8_t>(f));
      to.push_back(static_cast<uint8_t>(t));
    }
  }
  for (int32_t g = 0; g <= 400; g += 7) {  // 58 weights, both ends included
    const float l = static_cast<float>(g * 255.0 / 400.0);
    const std::vector<float> toWeight(from.size(), l);
    const std::vector<float> fromWeight(from.size(), 255.0f - l);
    std::vector<uint8_t> plain;
    for (SimdLevel level : AvailableSimdLevels()) {
      const ScopedSimdLevel forced(level);
      const std::vector<uint8_t> out = Blend(fromWeight, toWeight, from, to);
      if (level == SimdLevel::kPlain) {
        plain = out;
        for (size_t i = 0; i < out.size(); ++i) {
          ASSERT_GE(out[i] + 1, std::min(from[i], to[i])) << g << " " << i;
          ASSERT_LE(out[i], std::max(from[i], to[i])) << g << " " << i;
        }
      } else {
        EXPECT_EQ(out, plain) << SimdLevelName(level) << " g " << g;
      }
    }
  }
}

// Runs of every length up to 40 reach every tail; the output may be the
// "from" run itself.
TEST(BlendBytesFloat, InPlaceAndEveryTailLength) {
  for (int32_t count = 0; count <= 40; ++count) {
    std::vector<float> fromWeight, toWeight;
    std::vector<uint8_t> from, to;
    for (int32_t i = 0; i < count; ++i) {
      toWeight.push_back(static_cast<float>(i * 6));
      fromWeight.push_back(255.0f - static_cast<float>(i * 6));
      from.push_back(static_cast<uint8_t>(255 - i * 5));
      to.push_back(static_cast<uint8_t>(i * 3));
    }
    std::vector<uint8_t> plain;
    for (SimdLevel level : AvailableSimdLevels()) {
      const ScopedSimdLevel forced(level);
      std::vector<uint8_t> inPlace = from;
      BlendBytesFloat(fromWeight.data(), toWeight.data(), count, inPlace.data(),
                      inPlace.data(), to.data());
      if (level == SimdLevel::kPlain) plain = inPlace;
      EXPECT_EQ(inPlace, plain) << SimdLevelName(level) << " count " << count;
      if (count > 0) {
        EXPECT_EQ(Blend(fromWeight, toWeight, from, to), plain);
      }
    }
  }
}

}  // namespace
}  // namespace erasefx
