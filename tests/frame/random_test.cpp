// The plug-in's pseudo-random source: the runtime's sequence, one per thread.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "frame/random.h"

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

}  // namespace
}  // namespace erasefx
