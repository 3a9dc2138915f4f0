// Wind through the table's pointers, on guarded frames: the two ends, the
// strips following the generator's draws on a fresh thread, the straight
// planar edge, the range of the ragged packed edge and very wide padded
// frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "tests/support/frames.h"
#include "tests/support/plugin.h"
#include "tests/support/scene.h"

namespace erasefx::testing {
namespace {

enum class Source { kFrom, kTo };

// Runs `work` on a new thread, whose generator starts from state 1.
template <typename Work>
void OnFreshThread(Work work) {
  std::thread(work).join();
}

// Output, "from" and "to" with distinct patterns; the output's pattern shows
// any byte the renderer leaves unwritten.
struct PlanarCall : PlanarScene {
  PlanarCall(int32_t width, int32_t height, int32_t strideY = 0, int32_t strideU = 0)
      : PlanarScene(kWind, {width, height, strideY, strideU},
                    {Pattern(3), Pattern(1), Pattern(2)}) {}

  static const uint8_t* LumaRow(const PlanarBuffer& b, int32_t row) {
    return b.frame()->planeY + static_cast<size_t>(b.frame()->strideY) * row;
  }
  static const uint8_t* ChromaRow(const PlanarBuffer& b, bool v, int32_t row) {
    const uint8_t* plane = v ? b.frame()->planeV : b.frame()->planeU;
    return plane + static_cast<size_t>(b.frame()->strideU) * row;
  }
};

struct PackedCall : PackedScene {
  PackedCall(int32_t width, int32_t height)
      : PackedScene(kWind, {width, height}, {Pattern(3), Pattern(1), Pattern(2)}) {}
};

// A row of n bytes split at `split`: "to" in place before it, the "from" row
// shifted right by `split` from it on.
bool IsSplitRow(const uint8_t* out, const uint8_t* from, const uint8_t* to, size_t n,
                size_t split) {
  return split <= n && std::memcmp(out, to, split) == 0 &&
         std::memcmp(out + split, from, n - split) == 0;
}

::testing::AssertionResult SplitAt(const uint8_t* out, const uint8_t* from,
                                   const uint8_t* to, size_t n, size_t split) {
  if (IsSplitRow(out, from, to, n, split)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "row is not split at byte " << split;
}

void ExpectPlanarSplits(const PlanarCall& call, int32_t lumaSplit,
                        int32_t chromaSplit) {
  const YuvFrame& frame = *call.out.frame();
  for (int32_t row = 0; row < frame.height; ++row) {
    ASSERT_TRUE(SplitAt(PlanarCall::LumaRow(call.out, row),
                        PlanarCall::LumaRow(call.from, row),
                        PlanarCall::LumaRow(call.to, row), frame.strideY, lumaSplit))
        << "luma row " << row;
  }
  for (int32_t row = 0; row < call.out.chromaHeight(); ++row) {
    for (bool v : {false, true}) {
      ASSERT_TRUE(SplitAt(PlanarCall::ChromaRow(call.out, v, row),
                          PlanarCall::ChromaRow(call.from, v, row),
                          PlanarCall::ChromaRow(call.to, v, row), frame.strideU,
                          chromaSplit))
          << (v ? "V" : "U") << " row " << row;
    }
  }
}

// The strip length L (in pixels) of packed memory row `row`, or -1 when the
// row is no split of "to" and "from".
int32_t PackedLengthOfRow(const PackedCall& call, int32_t row) {
  const size_t n = call.out.rowBytes();
  for (int32_t length = 0; length <= call.out.width(); ++length) {
    if (IsSplitRow(call.out.AtMemory(0, row), call.from.AtMemory(0, row),
                   call.to.AtMemory(0, row), n, 4 * static_cast<size_t>(length))) {
      return length;
    }
  }
  return -1;
}

std::vector<int32_t> PackedLengthsByMemoryRow(const PackedCall& call) {
  std::vector<int32_t> lengths;
  for (int32_t row = 0; row < call.out.height(); ++row) {
    lengths.push_back(PackedLengthOfRow(call, row));
  }
  return lengths;
}

// --- The two ends ---------------------------------------------------------------

TEST(WindEnds, PositionZeroIsFromUnshifted) {
  PlanarCall planar(64, 5, 80, 40);
  planar.Render(0, 40);
  EXPECT_EQ(planar.out.AllBytes(), planar.from.AllBytes());
  EXPECT_TRUE(planar.InputsUntouched());

  PackedCall packed(63, 5);
  packed.Render(0, 40);
  EXPECT_EQ(packed.out.Bytes(), packed.from.Bytes());
  EXPECT_TRUE(packed.InputsUntouched());
}

// Even W: L = W. The planar padding takes the first stride - W bytes of the
// "from" row; the packed picture is exactly "to".
TEST(WindEnds, EvenWidthEndsOnTo) {
  PlanarCall planar(64, 5, 80, 40);
  planar.Render(40, 40);
  ExpectPlanarSplits(planar, 64, 32);
  EXPECT_EQ(planar.out.UsedSamples(), planar.to.UsedSamples());
  EXPECT_TRUE(planar.InputsUntouched());

  PackedCall packed(64, 5);
  packed.Render(40, 40);
  EXPECT_EQ(packed.out.Bytes(), packed.to.Bytes());
  EXPECT_TRUE(packed.InputsUntouched());
}

// W = 719: the planar L is 718, so the last pixel of every row shows "from"
// pixel 0. The packed L is 719 wherever the draw gives r >= 1, and 718 for
// draws up to 45: the fresh thread's first draw, 41, gives the bottom strip
// 718, the next ones (18467, 6334) 719.
TEST(WindEnds, OddWidthEndsOnePixelShortWhereTheDrawAddsNothing) {
  PlanarCall planar(719, 5, 730, 365);
  planar.Render(1, 1);
  ExpectPlanarSplits(planar, 718, 359);
  EXPECT_TRUE(planar.InputsUntouched());

  PackedCall packed(719, 6);
  OnFreshThread([&] { packed.Render(1, 1); });
  EXPECT_EQ(PackedLengthsByMemoryRow(packed),
            (std::vector<int32_t>{718, 718, 719, 719, 719, 719}));
  EXPECT_TRUE(packed.InputsUntouched());
}

// --- The draws ------------------------------------------------------------------

// Halfway on W = 640, B = 320. A fresh thread draws 41, 18467, 6334, 26500,
// 19169, 15724, 11478, ...; the packed lengths are 320, 410, 350, 448, 414,
// 396, 376, ... strip by strip from the bottom memory row, and the single row
// of an odd height is the last strip, memory row H - 1.
TEST(WindDraws, PackedStripsFollowTheDrawsBottomStripFirst) {
  PackedCall packed(640, 9);
  OnFreshThread([&] { packed.Render(0.5, 1); });
  EXPECT_EQ(PackedLengthsByMemoryRow(packed),
            (std::vector<int32_t>{320, 320, 410, 410, 350, 350, 448, 448, 414}));
  EXPECT_TRUE(packed.InputsUntouched());
}

// The planar renderer draws once per strip too: after its five strips the
// packed renderer on the same thread goes on with the sixth draw.
TEST(WindDraws, PlanarDrawsOncePerStripAndStaysStraight) {
  PlanarCall planar(640, 9, 700, 360);
  PackedCall packed(640, 4);
  OnFreshThread([&] {
    planar.Render(0.5, 1);
    packed.Render(0.5, 1);
  });
  ExpectPlanarSplits(planar, 320, 160);
  EXPECT_TRUE(planar.InputsUntouched());
  EXPECT_EQ(PackedLengthsByMemoryRow(packed),
            (std::vector<int32_t>{396, 396, 376, 376}));
  EXPECT_TRUE(packed.InputsUntouched());
}

struct RaggedCase {
  int32_t width;
  double position;   // of duration 1
  int32_t shortest;  // L for draw 0
  int32_t longest;   // L for draw 32767, clamped to W
  bool ragged;       // the lengths differ between strips
};

const RaggedCase kRagged[] = {
    {640, 0.5, 320, 480, true},  // B = 320, r up to 160
    {101, 0.5, 50, 76, true},    // B = 51, r up to 25
    {719, 1, 718, 719, false},   // B = W, clamped; 718 needs a draw <= 45
};

// Whatever the generator's state, both rows of a packed strip share one even
// length (or W) within the range the draws allow, and where that range is
// wide the edge is ragged.
TEST(WindDraws, PackedLengthsStayInTheDrawnRange) {
  for (const RaggedCase& test : kRagged) {
    SCOPED_TRACE(test.width);
    PackedCall packed(test.width, 200);
    packed.Render(test.position, 1);
    const std::vector<int32_t> lengths = PackedLengthsByMemoryRow(packed);
    for (size_t row = 0; row < lengths.size(); row += 2) {
      EXPECT_EQ(lengths[row], lengths[row + 1]) << "strip at memory row " << row;
      EXPECT_GE(lengths[row], test.shortest) << "memory row " << row;
      EXPECT_LE(lengths[row], test.longest) << "memory row " << row;
      EXPECT_TRUE(lengths[row] % 2 == 0 || lengths[row] == test.width)
          << "memory row " << row;
    }
    if (test.ragged) {
      EXPECT_GT(std::set<int32_t>(lengths.begin(), lengths.end()).size(), 1u);
    }
    EXPECT_TRUE(packed.InputsUntouched());
  }
}

// --- Very wide planar frames ------------------------------------------------------

// W = 1048575 at the end: B = W and the draws add r = 0 (41) and r = 5
// (18467), so L = 1048574 and 1048580, past W but within the padded luma
// stride. The second strip's chroma split, 524290, would pass the chroma
// row of 524288 bytes: it stops at the row's end, all "to".
TEST(WindWide, ChromaSplitStopsAtTheChromaRow) {
  constexpr int32_t kWidth = 1048575;
  PlanarCall planar(kWidth, 4, kWidth + 16, (kWidth + 1) / 2);
  OnFreshThread([&] { planar.Render(1, 1); });
  const YuvFrame& frame = *planar.out.frame();
  const int32_t lumaSplits[] = {1048574, 1048574, 1048580, 1048580};
  const int32_t chromaSplits[] = {524287, 524288};
  for (int32_t row = 0; row < 4; ++row) {
    EXPECT_TRUE(SplitAt(PlanarCall::LumaRow(planar.out, row),
                        PlanarCall::LumaRow(planar.from, row),
                        PlanarCall::LumaRow(planar.to, row), frame.strideY,
                        lumaSplits[row]))
        << "luma row " << row;
  }
  for (int32_t row = 0; row < 2; ++row) {
    for (bool v : {false, true}) {
      EXPECT_TRUE(SplitAt(PlanarCall::ChromaRow(planar.out, v, row),
                          PlanarCall::ChromaRow(planar.from, v, row),
                          PlanarCall::ChromaRow(planar.to, v, row), frame.strideU,
                          chromaSplits[row]))
          << (v ? "V" : "U") << " row " << row;
    }
  }
  EXPECT_TRUE(planar.InputsUntouched());
}

}  // namespace
}  // namespace erasefx::testing
