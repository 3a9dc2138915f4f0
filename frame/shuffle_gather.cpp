#include "frame/shuffle_gather.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "frame/cpu.h"
#include "frame/vector_trunc.h"

namespace erasefx {
namespace {

constexpr int32_t kBlock = ShuffleGather::kBlock;

void GatherBytes(const uint8_t* __restrict source, const int32_t* __restrict index,
                 int32_t start, int32_t end, uint8_t* __restrict out) {
  for (int32_t i = start; i < end; ++i) out[i] = source[index[i]];
}

#if ERASEFX_HAS_X86_VECTORS
// The block's bytes, from its windows; the AVX2 level implies the byte
// shuffle of SSSE3.
ERASEFX_TARGET_AVX2 inline void ShuffleBlock(const uint8_t* source,
                                             const ShuffleGather::BlockPlan& plan,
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
ERASEFX_TARGET_AVX2 void GatherAvx2(const uint8_t* __restrict source,
                                    const int32_t* __restrict index,
                                    const ShuffleGather::BlockPlan* blocks,
                                    int32_t start, int32_t end,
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
#endif

}  // namespace

void ShuffleGather::Build(const int32_t* index, int32_t count, int32_t sourceSize) {
  const int32_t n = std::max(count, 0);
  index_.assign(index, index + n);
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
    if (high < 0) continue;
    const int32_t windows = (high - low) / kBlock + 1;
    // The windows stay inside the source row, moved left at its end.
    const int32_t base = std::min(low, sourceSize - kBlock * windows);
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
#if ERASEFX_HAS_X86_VECTORS
  if (ActiveSimdLevel() == SimdLevel::kAvx2) {
    // Every whole block inside start .. end - 1 lies within the index list,
    // so blocks_ holds its plan.
    GatherAvx2(source, index_.data(), blocks_.data(), start, end, out);
    return;
  }
#endif
  GatherBytes(source, index_.data(), start, end, out);
}

}  // namespace erasefx
