// ShuffleGather (kernels/shuffle_gather.h) with byte shuffles: a block of
// sixteen outputs built from its few source windows.
#include <immintrin.h>

#include <algorithm>

#include "kernels/shuffle_gather.h"
#include "kernels/table.h"

namespace erasefx {
namespace {

constexpr int32_t kBlock = ShuffleGather::kBlock;

// The block's bytes, from its windows; the AVX2 level implies the byte
// shuffle of SSSE3.
inline void ShuffleBlock(const uint8_t* source, const ShuffleGather::BlockPlan& plan,
                         uint8_t* out) {
  const uint8_t* window = source + plan.base;
  __m128i block = _mm_setzero_si128();
  for (int32_t w = 0; w < plan.windows; ++w) {
    const __m128i bytes =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + kBlock * w));
    const __m128i pick =
        _mm_load_si128(reinterpret_cast<const __m128i*>(plan.control[w]));
    block = _mm_or_si128(block, _mm_shuffle_epi8(bytes, pick));
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
}

// Whole blocks inside start .. end - 1 with a plan are shuffled, the rest
// gathered byte by byte.
void GatherAvx2(const uint8_t* __restrict source, const int32_t* __restrict index,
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

void UseShuffleGatherAvx2(KernelTable* table) { table->shuffleGather = GatherAvx2; }

}  // namespace erasefx
