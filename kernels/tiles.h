// Roll_right_top's walk of a region in square tiles, for kernels that read down a
// column while they write along a row (a transposed copy): a tile keeps both the
// rows read and the rows written in the cache. The region is rows
// [rowBegin, rowEnd), row y spanning the columns [SpanBegin(y), spanEnd).
#pragma once

#include <algorithm>
#include <cstdint>

namespace erasefx {

inline constexpr int32_t kTileSize = 64;

// Inside each tile, DrawGroup(y, x0, x1) draws the tile's columns [x0, x1)
// of rows [y, y + groupRows) at once (each row from its own span begin on);
// the tile's last rows, fewer than a group, go through
// DrawSpan(y, begin, end) one by one. Every pixel of the region is drawn
// once.
template <typename SpanBegin, typename DrawSpan, typename DrawGroup>
void DrawInTiles(int32_t rowBegin, int32_t rowEnd, int32_t spanEnd,
                 int32_t groupRows, SpanBegin spanBegin, DrawSpan drawSpan,
                 DrawGroup drawGroup) {
  for (int32_t y0 = rowBegin; y0 < rowEnd; y0 += kTileSize) {
    const int32_t y1 = std::min(y0 + kTileSize, rowEnd);
    int32_t first = spanEnd;
    for (int32_t y = y0; y < y1; ++y) first = std::min(first, spanBegin(y));
    for (int32_t x0 = first; x0 < spanEnd; x0 += kTileSize) {
      const int32_t x1 = std::min(x0 + kTileSize, spanEnd);
      int32_t y = y0;
      for (; y + groupRows <= y1; y += groupRows) drawGroup(y, x0, x1);
      for (; y < y1; ++y) {
        const int32_t begin = std::max(spanBegin(y), x0);
        if (begin < x1) drawSpan(y, begin, x1);
      }
    }
  }
}

// The columns [begin, end) of one row that the blocked ranges
// [blocked[k], blocked[k + 1]) (k even, in ascending order) left out go
// through DrawSpan(begin, end).
template <typename DrawSpan>
void DrawGaps(int32_t begin, int32_t end, const int32_t* blocked,
              int32_t blockedCount, DrawSpan drawSpan) {
  int32_t cursor = begin;
  for (int32_t k = 0; k < blockedCount; k += 2) {
    if (blocked[k] > cursor) drawSpan(cursor, blocked[k]);
    cursor = std::max(cursor, blocked[k + 1]);
  }
  if (cursor < end) drawSpan(cursor, end);
}

}  // namespace erasefx
