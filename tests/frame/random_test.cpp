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

}  // namespace
}  // namespace erasefx
