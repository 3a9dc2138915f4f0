// The copy for short runs: every length moves exactly its bytes and touches
// nothing beside either run.
#include <gtest/gtest.h>

#include <vector>

#include "kernels/short_copy.h"
#include "tests/support/guarded_buffer.h"

namespace erasefx {
namespace {

using testing::GuardedBuffer;

TEST(CopyShortRun, EveryLengthCopiesExactlyItsBytes) {
  for (size_t bytes = 0; bytes <= 80; ++bytes) {
    GuardedBuffer source(bytes), target(bytes);
    for (size_t i = 0; i < bytes; ++i) {
      source.data()[i] = static_cast<uint8_t>(i * 37 + 1);
      target.data()[i] = 0xEE;
    }
    CopyShortRun(target.data(), source.data(), bytes);
    EXPECT_EQ(std::vector<uint8_t>(target.data(), target.data() + bytes),
              std::vector<uint8_t>(source.data(), source.data() + bytes))
        << bytes;
    EXPECT_TRUE(target.GuardsIntact()) << bytes;
  }
}

}  // namespace
}  // namespace erasefx
