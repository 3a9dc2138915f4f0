// The tile walk draws every pixel of a ragged region exactly once, whatever
// the region's shape against the tile and group sizes, and gaps fill the
// row around the blocked ranges.
#include <gtest/gtest.h>

#include <vector>

#include "kernels/tiles.h"

namespace erasefx {
namespace {

struct Region {
  int32_t rowBegin, rowEnd, spanEnd, groupRows;
  int32_t slope;  // span begin = row x slope / 2 + offset, clamped to spanEnd
  int32_t offset;
};

TEST(DrawInTiles, DrawsEveryPixelOfTheRegionOnce) {
  const Region regions[] = {
      {0, 200, 300, 8, 2, -40},  // a 45-degree edge, as the fold draws
      {3, 131, 70, 4, 2, 0},     // rows not a whole number of tiles or groups
      {0, 5, 500, 8, 0, 0},      // fewer rows than a group
      {10, 90, 64, 8, 1, 100},   // every span empty
      {0, 64, 64, 1, 0, 0},      // one whole tile
  };
  for (const Region& r : regions) {
    const auto spanBegin = [&](int32_t y) {
      return std::min(std::max(y * r.slope / 2 + r.offset, 0), r.spanEnd);
    };
    std::vector<int32_t> hits(static_cast<size_t>(r.rowEnd) * r.spanEnd, 0);
    const auto mark = [&](int32_t y, int32_t begin, int32_t end) {
      for (int32_t x = begin; x < end; ++x)
        ++hits[static_cast<size_t>(y) * r.spanEnd + x];
    };
    DrawInTiles(r.rowBegin, r.rowEnd, r.spanEnd, r.groupRows, spanBegin, mark,
                [&](int32_t y, int32_t x0, int32_t x1) {
                  for (int32_t row = y; row < y + r.groupRows; ++row) {
                    mark(row, std::max(spanBegin(row), x0), x1);
                  }
                });
    for (int32_t y = 0; y < r.rowEnd; ++y) {
      for (int32_t x = 0; x < r.spanEnd; ++x) {
        const bool inside = y >= r.rowBegin && x >= spanBegin(y);
        ASSERT_EQ(hits[static_cast<size_t>(y) * r.spanEnd + x], inside ? 1 : 0)
            << "region " << (&r - regions) << " at " << x << "," << y;
      }
    }
  }
}

TEST(DrawGaps, FillsAroundBlockedRanges) {
  struct Case {
    int32_t begin, end;
    std::vector<int32_t> blocked;
    std::vector<int32_t> spans;  // begin, end pairs expected
  };
  const Case cases[] = {
      {0, 10, {}, {0, 10}},     {0, 10, {2, 5}, {0, 2, 5, 10}},
      {0, 10, {0, 10}, {}},     {3, 20, {5, 8, 12, 20}, {3, 5, 8, 12}},
      {6, 20, {2, 8}, {8, 20}},  // a block that starts left of begin
  };
  for (const Case& c : cases) {
    std::vector<int32_t> spans;
    DrawGaps(c.begin, c.end, c.blocked.data(),
             static_cast<int32_t>(c.blocked.size()),
             [&](int32_t b, int32_t e) { spans.push_back(b), spans.push_back(e); });
    EXPECT_EQ(spans, c.spans) << c.begin << ".." << c.end;
  }
}

}  // namespace
}  // namespace erasefx
