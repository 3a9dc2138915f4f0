// The plug-in's pseudo-random source: the runtime's sequence, one per thread.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "frame/random.h"
#include "kernels/random_percents.h"

#include "frame/cpu.h"
#include "tests/support/simd_levels.h"

namespace erasefx {
namespace {

std::vector<int32_t> FirstDrawsOnAFreshThread(int count) {
  std::vector<int32_t> draws;
  std::thread([&] {
    for (int i = 0; i < count; ++i) draws.push_back(RuntimeRand());
  }).join();
  return draws;
}

TEST(RuntimeRand, FreshThreadStartsTheUnseededSequence) {
  EXPECT_EQ(FirstDrawsOnAFreshThread(5),
            (std::vector<int32_t>{41, 18467, 6334, 26500, 19169}));
}

TEST(RuntimeRand, ThreadsDoNotShareState) {
  RuntimeRand();  // move this thread's sequence on
  EXPECT_EQ(FirstDrawsOnAFreshThread(2), (std::vector<int32_t>{41, 18467}));
}

TEST(RuntimeRand, StaysInRange) {
  for (int i = 0; i < 100000; ++i) {
    const int32_t value = RuntimeRand();
    ASSERT_GE(value, 0);
    ASSERT_LE(value, kRandMax);
  }
}

// A batch of draws continues the sequence where single draws left it, and
// single draws go on after the batch.
TEST(RuntimeRand, DrawsInABatchFollowTheSequence) {
  std::vector<int32_t> mixed;
  std::thread([&] {
    mixed.push_back(RuntimeRand());
    int32_t batch[3];
    RuntimeRandDraws(3, batch);
    mixed.insert(mixed.end(), batch, batch + 3);
    RuntimeRandDraws(0, batch);
    mixed.push_back(RuntimeRand());
  }).join();
  EXPECT_EQ(mixed, FirstDrawsOnAFreshThread(5));
}

// Long batches of every length around the leaps they take, then single
// draws: one unbroken sequence.
TEST(RuntimeRand, LongBatchesFollowTheSequence) {
  const std::vector<int32_t> expected = FirstDrawsOnAFreshThread(40 * 41 / 2 + 3);
  std::vector<int32_t> drawn;
  std::thread([&] {
    for (int32_t length = 1; length <= 40; ++length) {
      std::vector<int32_t> batch(static_cast<size_t>(length));
      RuntimeRandDraws(length, batch.data());
      drawn.insert(drawn.end(), batch.begin(), batch.end());
    }
    for (int i = 0; i < 3; ++i) drawn.push_back(RuntimeRand());
  }).join();
  EXPECT_EQ(drawn, expected);
}

// Percents in batches of every length around the vector path's sixteen
// lanes and its two-leap minimum, and long ones, at every level: each is
// the sequence's draws % 100, and single draws go on after the batches.
TEST(RuntimeRand, PercentsFollowTheSequenceAtEveryLevel) {
  std::vector<int> lengths;
  for (int length = 0; length <= 70; ++length) lengths.push_back(length);
  lengths.push_back(1920);
  lengths.push_back(4097);
  int total = 0;
  for (int length : lengths) total += length;
  const std::vector<int32_t> expected = FirstDrawsOnAFreshThread(total + 3);
  for (SimdLevel level : testing::AvailableSimdLevels()) {
    const testing::ScopedSimdLevel at(level);
    std::vector<int32_t> drawn;
    std::thread([&] {
      for (int length : lengths) {
        std::vector<uint8_t> batch(static_cast<size_t>(length) + 1, 0xEE);
        RuntimeRandPercents(length, batch.data());
        EXPECT_EQ(batch.back(), 0xEE) << length;  // nothing past the batch
        drawn.insert(drawn.end(), batch.begin(), batch.end() - 1);
      }
      for (int i = 0; i < 3; ++i) drawn.push_back(RuntimeRand());
    }).join();
    ASSERT_EQ(drawn.size(), expected.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
      const int32_t want =
          i < static_cast<size_t>(total) ? expected[i] % 100 : expected[i];
      ASSERT_EQ(drawn[i], want) << SimdLevelName(level) << " draw " << i;
    }
  }
}

// A leap lands where the draws one by one would: from the first state and
// from any other, over none, a few, the lanes' lengths and a 4K picture's
// worth (2^23 and more, where the squaring's high bits are used).
TEST(RuntimeRand, LeapsLandWhereTheDrawsWould) {
  for (uint32_t start : {kRandFirstState, 0u, 0xDEADBEEFu}) {
    uint32_t state = start;
    uint64_t drawn = 0;
    for (uint64_t steps :
         {0ull, 1ull, 2ull, 7ull, 8ull, 16ull, 1000ull, 3840ull * 2160ull + 1ull}) {
      for (; drawn < steps; ++drawn) state = NextRandState(state);
      EXPECT_EQ(LeapRandState(start, steps), state) << start << " " << steps;
    }
  }
  // The period is 2^32: a whole turn comes back.
  EXPECT_EQ(LeapRandState(12345u, 1ull << 32), 12345u);
}

}  // namespace
}  // namespace erasefx
