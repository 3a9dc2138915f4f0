// DoorWay's gather through one index list used for many source rows: out[i] =
// source[index[i]]. Where the indices of a block of sixteen outputs lie
// within a few sixteen-byte windows of the source row (a row shrunk by a
// small factor), the fast path builds the block from those windows with
// byte shuffles instead of sixteen loads; the shuffle controls are worked
// out once, when the list is set. Every level of kernels/table.h gives the same
// bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace erasefx {

class ShuffleGather {
 public:
  // `index` holds `count` entries; an entry below 0 is never gathered. Each
  // gathered source row has `sourceSize` readable bytes, every index below.
  void Build(const int32_t* index, int32_t count, int32_t sourceSize);

  // out[i] = source[index[i]] for start <= i < end, every index there >= 0.
  // Only those bytes of `out` are written, only the source row is read.
  void Gather(const uint8_t* __restrict source, int32_t start, int32_t end,
              uint8_t* __restrict out) const;

  static constexpr int32_t kBlock = 16;
  static constexpr int32_t kMaxWindows = 4;

  // Block k covers outputs 16k .. 16k + 15; window w of it the source bytes
  // base + 16w .. base + 16w + 15, and control[w] picks each output's byte
  // from that window (0x80 where it lies in another).
  struct BlockPlan {
    int32_t base = 0;
    int32_t windows = 0;  // 0: gathered byte by byte
    alignas(16) uint8_t control[kMaxWindows][kBlock] = {};
  };

 private:
  std::vector<int32_t> index_;
  std::vector<BlockPlan> blocks_;
};

// out[i] = source[index[i]] for start <= i < end, byte by byte: the plain
// version, and what the vector one does outside its blocks. Internal to each
// file that uses it, so a file built for AVX2 lends its copy to no other.
static inline void GatherBytes(const uint8_t* __restrict source,
                               const int32_t* __restrict index, int32_t start,
                               int32_t end, uint8_t* __restrict out) {
  for (int32_t i = start; i < end; ++i) out[i] = source[index[i]];
}

void ShuffleGatherPlain(const uint8_t* source, const int32_t* index,
                        const ShuffleGather::BlockPlan* blocks, int32_t start,
                        int32_t end, uint8_t* out);

}  // namespace erasefx
