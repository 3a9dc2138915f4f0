/*
 * Plans once how each block of sixteen outputs can be drawn from a few adjacent source windows,
 * then reuses those plans for many source rows. Build has to run before Gather, which passes the
 * stored indices and plans to the kernel in force. The plain kernel ignores the plans and follows
 * the indices alone.
 */
#include "kernels/shuffle_gather.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "kernels/table.h"

namespace erasefx {
void ShuffleGatherPlain(const uint8_t* source, const int32_t* index,
                        const ShuffleGather::BlockPlan*, int32_t start, int32_t end,
                        uint8_t* out) {
  GatherBytes(source, index, start, end, out);
}

void ShuffleGather::Build(const int32_t* index, int32_t count, int32_t sourceSize) {
  const int32_t n = std::max(count, 0);
  index_.assign(index, index + n);
  // Only whole blocks get a plan: 40 indices give two, and the last 8 outputs have none.
  blocks_.assign(static_cast<size_t>(n / kBlock), BlockPlan{});
  for (size_t k = 0; k < blocks_.size(); ++k) {
    const int32_t* block = index + k * kBlock;
    int32_t low = INT32_MAX;
    int32_t high = -1;
    for (int32_t j = 0; j < kBlock; ++j) {
      if (block[j] < 0) continue;
      low = std::min(low, block[j]);
      high = std::max(high, block[j]);
    }
    // No entry of this block is gathered, so its plan keeps windows = 0.
    if (high < 0) continue;
    // Indices 100 to 130 need 30 / 16 + 1 = 2 windows. In a row of 131 bytes the base moves from
    // 100 to 99, and index 130 becomes window 1, byte 15.
    const int32_t windows = (high - low) / kBlock + 1;
    // The windows stay inside the source row, moved left at its end.
    const int32_t base = std::min(low, sourceSize - kBlock * windows);
    // A spread too wide, or a source row shorter than its windows, leaves the block to the byte by
    // byte path.
    if (windows > kMaxWindows || base < 0) continue;
    BlockPlan& plan = blocks_[k];
    plan.base = base;
    plan.windows = windows;
    std::memset(plan.control, 0x80, sizeof(plan.control));
    for (int32_t j = 0; j < kBlock; ++j) {
      if (block[j] < 0) continue;
      const int32_t at = block[j] - base;
      plan.control[at / kBlock][j] = static_cast<uint8_t>(at % kBlock);
    }
  }
}

void ShuffleGather::Gather(const uint8_t* __restrict source, int32_t start,
                           int32_t end, uint8_t* __restrict out) const {
  // Every whole block inside start .. end - 1 lies within the index list,
  // so blocks_ holds its plan.
  Kernels().shuffleGather(source, index_.data(), blocks_.data(), start, end, out);
}

}  // namespace erasefx
