// ShuffleGather (kernels/shuffle_gather.h) with table look-ups: a block of
// sixteen outputs built from its few source windows. A control byte of 0x80
// lies outside a window's sixteen bytes, so the look-up gives 0 there, as
// the x86 byte shuffle does.
#include <arm_neon.h>

#include <algorithm>

#include "kernels/shuffle_gather.h"
#include "kernels/table.h"

namespace erasefx {
namespace {

constexpr int32_t kBlock = ShuffleGather::kBlock;

inline void ShuffleBlock(const uint8_t* source, const ShuffleGather::BlockPlan& plan,
                         uint8_t* out) {
  const uint8_t* window = source + plan.base;
  uint8x16_t block = vdupq_n_u8(0);
  for (int32_t w = 0; w < plan.windows; ++w) {
    const uint8x16_t bytes = vld1q_u8(window + kBlock * w);
    block = vorrq_u8(block, vqtbl1q_u8(bytes, vld1q_u8(plan.control[w])));
  }
  vst1q_u8(out, block);
}

// Whole blocks inside start .. end - 1 with a plan are looked up, the rest
// gathered byte by byte.
void GatherNeon(const uint8_t* __restrict source, const int32_t* __restrict index,
                const ShuffleGather::BlockPlan* blocks, int32_t start, int32_t end,
                uint8_t* __restrict out) {
  // The bytes before the first whole block.
  const int32_t head = std::min(end, (start + kBlock - 1) / kBlock * kBlock);
  GatherBytes(source, index, start, head, out);
  int32_t i = head;
  for (; i + kBlock <= end; i += kBlock) {
    const ShuffleGather::BlockPlan& plan = blocks[i / kBlock];
    if (plan.windows > 0) {
      ShuffleBlock(source, plan, out + i);
    } else {
      GatherBytes(source, index, i, i + kBlock, out);
    }
  }
  GatherBytes(source, index, i, end, out);
}

}  // namespace

void UseShuffleGatherNeon(KernelTable* table) { table->shuffleGather = GatherNeon; }

}  // namespace erasefx
