// Records that do not fit one another: a missing parameter record, plane or
// image, an output no frame can have, and "from" or "to" frames of other
// sizes, each on memory sized for its own record, so AddressSanitizer stops
// any access past one. Every renderer refuses an input smaller than the
// output with one line in the host's log and leaves the output as handed
// in; an input at least as large is drawn as frames of the output's own
// size holding its first bytes would be.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "qor_logger.h"
#include "tarn_image.h"
#include "tests/support/frames.h"
#include "tests/support/plugin.h"
#include "transitions/traits.h"

namespace erasefx::testing {
namespace {

// Keeps the text of every message written while it is the host's logger.
class CapturingLogger final : public HostLogger {
 public:
  const char16_t* Name() const override { return u"capture"; }
  int32_t Threshold() const override { return 0; }
  void SetThreshold(int32_t) override {}
  void WriteText(int32_t, const char16_t*) override {}
  void WriteFormattedV(int32_t, const char16_t*, va_list) override {}
  void Flush() override {}
  int32_t IsEnabled(int32_t) override { return 1; }
  // The one override that keeps anything: text sent through WriteText or WriteFormattedV is
  // dropped, so the tests count only messages that arrive here. Each entry is the level in
  // decimal, a space and the formatted text, which is why ExpectLines looks for a line starting
  // with "64 ".
  void WriteFormatted(int32_t level, const char16_t* format, ...) override {
    va_list args;
    va_start(args, format);
    // Formatting has to happen before va_end, while the arguments can still be read. The entry is
    // a string of its own, so it can be checked after the call has returned.
    lines.push_back(std::to_string(level) + " " + QorFormatUtf8(format, args));
    va_end(args);
  }

  std::vector<std::string> lines;
};

// Installs a logger for the length of a scope and puts the previous one back on leaving it, also
// when a failed ASSERT returns early. It doesn't own either logger, so the installed one must be
// declared first and thus outlive it.
class ScopedLogger {
 public:
  explicit ScopedLogger(HostLogger* logger)
      : previous_(QorSetDefaultLogger(logger)) {}
  ~ScopedLogger() { QorSetDefaultLogger(previous_); }

 private:
  HostLogger* previous_;
};

// What a call must come to.
enum class Outcome {
  kDrawn,      // as on frames of the output's size holding the inputs' first bytes
  kUntouched,  // nothing drawn, nothing logged
  kLogged,     // nothing drawn, one line naming the renderer
  kPushLine,   // Push's own refusal of "from" and "to" of different counts
  kCleared,    // CrossZoom's packed output cleared: its loop runs over "from"
};

const char* OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::kDrawn: return "drawn";
    case Outcome::kUntouched: return "left alone";
    case Outcome::kLogged: return "refused and logged";
    case Outcome::kPushLine: return "refused with Push's line";
    case Outcome::kCleared: return "cleared";
  }
  return "?";
}

// Runs `render` on a thread of its own, so the renderers that draw random
// numbers start from the same state in every call.
template <typename Render>
void OnFreshThread(Render render) {
  // The join makes it sound for callers to pass lambdas that capture locals by reference, and to
  // read the output and the logged lines straight afterwards.
  std::thread thread(render);
  thread.join();
}

// Checks the lines written by one call against its outcome.
void ExpectLines(const CapturingLogger& logger, Outcome outcome,
                 const std::string& renderer) {
  // A failed ASSERT in here leaves only this helper, not the test that called it. The size check
  // comes first because the lines after it index lines[0].
  if (outcome == Outcome::kLogged) {
    ASSERT_EQ(logger.lines.size(), 1u);
    // rfind with position 0 can match only at the start of the string, so this is a prefix test:
    // level, renderer name, then " input ".
    EXPECT_EQ(logger.lines[0].rfind("64 " + renderer + " input ", 0), 0u)
        << logger.lines[0];
    EXPECT_NE(logger.lines[0].find("smaller than output"), std::string::npos)
        << logger.lines[0];
  } else if (outcome == Outcome::kPushLine) {
    ASSERT_EQ(logger.lines.size(), 1u);
    EXPECT_EQ(logger.lines[0].rfind("64 TrPushRGB input size not equal", 0), 0u)
        << logger.lines[0];
  } else {
    // The streamed lines[0] is evaluated only when the expectation fails, and then the list has at
    // least one entry.
    EXPECT_TRUE(logger.lines.empty()) << logger.lines[0];
  }
}

// Builds the name ExpectLines wants right after the level: "Tr", the symbol from the traits table,
// then "YUV" or "RGB". The index must be within kTransitionTraits.
std::string RendererName(int32_t index, const char* suffix) {
  std::string name = kTransitionTraits[index].symbol;
  return "Tr" + name + suffix;
}

// ---- Planar ------------------------------------------------------------------

struct Geometry {
  int32_t width, height, strideY, strideU, strideV;  // 0: the minimum stride
};

struct PlanarCase {
  const char* what;
  Geometry from, to;
  Outcome outcome;
};

// Four padding bytes per luma row and two per chroma row. The Y plane takes 28 x 16 = 448 bytes,
// and U and V take 14 x 8 = 112 each; the cases below are chosen around these sizes.
constexpr Geometry kOut{24, 16, 28, 14, 14};

// For inputs of non-negative size, the outcome follows the bytes in each plane, not the width and
// height alone. Without row padding a 24x16 input has 24 x 16 = 384 luma bytes against 448 and is
// refused; a V stride of 13 gives 13 x 8 = 104 against 112. One input short in one plane is
// enough, even if the other is larger.
const PlanarCase kPlanarCases[] = {
    {"same geometry", kOut, kOut, Outcome::kDrawn},
    {"from two columns narrower", {22, 16, 26, 13, 13}, kOut, Outcome::kLogged},
    {"to four rows shorter", kOut, {24, 12, 28, 14, 14}, Outcome::kLogged},
    {"from one row shorter", {24, 15, 28, 14, 14}, kOut, Outcome::kLogged},
    {"from without row padding", {24, 16, 24, 12, 12}, kOut, Outcome::kLogged},
    {"to's V stride a byte short", kOut, {24, 16, 28, 14, 13}, Outcome::kLogged},
    {"both inputs an eighth of the output",
     {12, 8, 12, 6, 6},
     {12, 8, 0, 0, 0},
     Outcome::kLogged},
    {"empty inputs", {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, Outcome::kLogged},
    {"negative input sizes", {-24, -16, 28, 14, 14}, kOut, Outcome::kLogged},
    {"inputs one row taller",
     {24, 17, 28, 14, 14},
     {24, 17, 28, 14, 14},
     Outcome::kDrawn},
    {"inputs larger every way",
     {40, 30, 48, 24, 30},
     {33, 21, 40, 20, 20},
     Outcome::kDrawn},
    {"from larger, to smaller",
     {40, 30, 48, 24, 30},
     {24, 16, 24, 12, 12},
     Outcome::kLogged},
};

// A frame of `geometry` on memory of exactly stride x rows per plane.
struct OwnFrame {
  // The buffer is built with negative sizes raised to 0, and the record is then given the sizes as
  // listed. For -24x-16 the memory is that of a 0x0 frame while the renderer reads -24 and -16.
  explicit OwnFrame(const Geometry& g)
      : buffer(std::max(g.width, 0), std::max(g.height, 0), g.strideY, g.strideU,
               g.strideV) {
    YuvFrame& record = *buffer.frame();
    record.width = g.width;  // a negative size keeps its own record
    record.height = g.height;
  }
  PlanarBuffer buffer;
};

// The first bytes of each of `source`'s planes in a frame of `geometry`.
void CopyPlaneStarts(const YuvFrame& source, size_t sourceBytes[3],
                     PlanarBuffer& target) {
  // Copies each plane as one run of bytes, not row by row, so with other strides the rows shift.
  // From a Y stride of 48 into one of 28, the target's row 1 starts at source byte 28, still
  // inside the source's row 0. The smaller of the two sizes bounds the copy on both sides.
  YuvFrame& t = *target.frame();
  // Chroma rows round up: 16 luma rows have 8, and 17 have 9.
  const int32_t rows = (t.height + 1) / 2;
  const size_t targetBytes[3] = {size_t(t.strideY) * size_t(t.height),
                                 size_t(t.strideU) * size_t(rows),
                                 size_t(t.strideV) * size_t(rows)};
  uint8_t* to[3] = {t.planeY, t.planeU, t.planeV};
  const uint8_t* from[3] = {source.planeY, source.planeU, source.planeV};
  for (int p = 0; p < 3; ++p)
    std::memcpy(to[p], from[p], std::min(sourceBytes[p], targetBytes[p]));
}

// Bytes in one plane of a buffer, with plane 0 for Y, 1 for U and 2 for V. A 40x30 frame with
// strides 48, 24 and 30 gives 1440, 360 and 450. It is called only for cases that are drawn, whose
// sizes are positive, so the casts to size_t don't wrap.
size_t OwnBytes(const PlanarBuffer& b, int plane) {
  const YuvFrame& f = *b.frame();
  const size_t rows = size_t((b.height() + 1) / 2);
  return plane == 0 ? size_t(f.strideY) * size_t(b.height())
                    : size_t(plane == 1 ? f.strideU : f.strideV) * rows;
}

class Planar : public ::testing::TestWithParam<int32_t> {};

// Each case is rendered once on the mismatched inputs. A refusal is checked against the bytes
// saved beforehand; a drawing is checked against a second render, whose inputs have the output's
// geometry and the same leading bytes.
TEST_P(Planar, InputsOfOtherSizes) {
  const YuvRenderFn render = PlanarRenderer(GetParam());
  if (render == nullptr) GTEST_SKIP() << "no planar renderer";
  const TransParams params = MakeParams(0.4, 1.0);
  for (const PlanarCase& c : kPlanarCases) {
    SCOPED_TRACE(::testing::Message() << c.what << ": " << OutcomeName(c.outcome));
    OwnFrame from(c.from), to(c.to);
    from.buffer.FillPattern(1);
    to.buffer.FillPattern(2);
    PlanarBuffer out(kOut.width, kOut.height, kOut.strideY, kOut.strideU,
                     kOut.strideV);
    out.Fill(7, 7, 7);
    const std::vector<uint8_t> before = out.AllBytes();
    CapturingLogger logger;
    {
      // The inner block puts the previous logger back before the checks run. The capturing logger
      // lives on outside it, so its lines can still be read.
      ScopedLogger installed(&logger);
      OnFreshThread([&] {
        render(out.frame(), from.buffer.frame(), to.buffer.frame(), &params);
      });
    }
    // A damaged guard ends the whole test here, before any comparison of pictures or further
    // cases.
    ASSERT_TRUE(out.GuardsIntact() && from.buffer.GuardsIntact() &&
                to.buffer.GuardsIntact());
    ExpectLines(logger, c.outcome, RendererName(GetParam(), "YUV"));
    if (c.outcome != Outcome::kDrawn) {
      EXPECT_EQ(out.AllBytes(), before);
      continue;
    }
    // The same call on frames of the output's own geometry.
    PlanarBuffer sameFrom(kOut.width, kOut.height, kOut.strideY, kOut.strideU,
                          kOut.strideV),
        sameTo(kOut.width, kOut.height, kOut.strideY, kOut.strideU, kOut.strideV),
        expected(kOut.width, kOut.height, kOut.strideY, kOut.strideU, kOut.strideV);
    size_t fromBytes[3], toBytes[3];
    for (int p = 0; p < 3; ++p) {
      fromBytes[p] = OwnBytes(from.buffer, p);
      toBytes[p] = OwnBytes(to.buffer, p);
    }
    CopyPlaneStarts(*from.buffer.frame(), fromBytes, sameFrom);
    CopyPlaneStarts(*to.buffer.frame(), toBytes, sameTo);
    // The same fill as for the first output, so bytes that the renderer leaves unwritten compare
    // equal too.
    expected.Fill(7, 7, 7);
    // A fresh thread again, so that a renderer with random draws repeats those of the first call.
    // The capturing logger is no longer installed, so this call adds nothing to its lines.
    OnFreshThread([&] {
      render(expected.frame(), sameFrom.frame(), sameTo.frame(), &params);
    });
    EXPECT_EQ(out.AllBytes(), expected.AllBytes());
  }
}

// Missing records and planes, and outputs no frame can have: nothing is
// drawn and nothing is logged.
TEST_P(Planar, MissingPartsAndImpossibleOutputs) {
  const YuvRenderFn render = PlanarRenderer(GetParam());
  if (render == nullptr) GTEST_SKIP() << "no planar renderer";
  const TransParams params = MakeParams(0.4, 1.0);
  PlanarBuffer out(8, 6, 10, 5, 5), from(8, 6, 10, 5, 5), to(8, 6, 10, 5, 5);
  from.FillPattern(1);
  to.FillPattern(2);
  out.Fill(7, 7, 7);
  const std::vector<uint8_t> before = out.AllBytes();
  CapturingLogger logger;
  // Stays installed for the whole test, and the lines are checked once at the end. Being declared
  // after the logger, it is destroyed first and restores the previous one while the capturing one
  // still exists.
  ScopedLogger installed(&logger);
  // The checks look at `out` whatever record is passed as the output. The altered output records
  // below are copies that still point at its planes, so a stray write through them shows up here.
  auto expectUntouched = [&](const char* what, YuvFrame* o, const YuvFrame* f,
                             const YuvFrame* t, const TransParams* p) {
    render(o, f, t, p);
    EXPECT_EQ(out.AllBytes(), before) << what;
    EXPECT_TRUE(out.GuardsIntact()) << what;
  };
  expectUntouched("no parameter record", out.frame(), from.frame(), to.frame(),
                  nullptr);
  expectUntouched("no output record", nullptr, from.frame(), to.frame(), &params);
  expectUntouched("no from record", out.frame(), nullptr, to.frame(), &params);
  expectUntouched("no to record", out.frame(), from.frame(), nullptr, &params);
  for (int frame = 0; frame < 3; ++frame) {
    for (int plane = 0; plane < 3; ++plane) {
      // New copies for each of the nine rounds, so exactly one plane pointer is null at a time and
      // the buffers' own records stay whole.
      YuvFrame records[3] = {*out.frame(), *from.frame(), *to.frame()};
      // Addresses of the pointer members, so that the assignment below clears the member in the
      // copied record.
      uint8_t** planes[3] = {&records[frame].planeY, &records[frame].planeU,
                             &records[frame].planeV};
      *planes[plane] = nullptr;
      expectUntouched("a missing plane", &records[0], &records[1], &records[2],
                      &params);
    }
  }
  struct Spoil {
    const char* what;
    void (*apply)(YuvFrame&);
  };
  // Each entry breaks one limit of the 8x6 output with strides 10, 5 and 5. Y stride 7 is one
  // below the width and U stride 3 one below the four chroma columns. V stride 4 would still hold
  // those columns but is less than the U stride of 5.
  const Spoil spoils[] = {
      {"width 0", [](YuvFrame& f) { f.width = 0; }},
      {"height -6", [](YuvFrame& f) { f.height = -6; }},
      {"Y stride below the width", [](YuvFrame& f) { f.strideY = 7; }},
      {"U stride below half the width", [](YuvFrame& f) { f.strideU = 3; }},
      {"V stride below the U stride", [](YuvFrame& f) { f.strideV = 4; }},
      {"negative strides", [](YuvFrame& f) { f.strideY = f.strideU = -10; }},
  };
  for (const Spoil& spoil : spoils) {
    // A copy per entry, so the changes don't add up.
    YuvFrame record = *out.frame();
    spoil.apply(record);
    expectUntouched(spoil.what, &record, from.frame(), to.frame(), &params);
  }
  EXPECT_TRUE(logger.lines.empty());
}

// Range leaves out its end, so the indices run from 0 to kTransitionTraitsCount - 1. Those without
// a planar renderer are skipped in the test body.
INSTANTIATE_TEST_SUITE_P(Table, Planar, ::testing::Range(0, kTransitionTraitsCount),
                         RecordTestName);

// ---- Packed ------------------------------------------------------------------

struct Size {
  int32_t width, height;
};

struct PackedCase {
  const char* what;
  Size from, to;
  Outcome outcome;
  Outcome push;       // Push checks "from" against "to" first
  Outcome crossZoom;  // CrossZoom runs over the "from" image's pixels
};

constexpr Size kOutSize{24, 16};

// Here the pixel count decides, not the shape. The output has 24 x 16 = 384 pixels: 23x16 has 368
// and is refused, while 16x24 and 48x8 both have 384 and are drawn. Push refuses 384 against 512
// although both would be enough, yet lets 320 against 320 through to the common size check.
// CrossZoom clears the output when "from" has 512.
const PackedCase kPackedCases[] = {
    {"same size", kOutSize, kOutSize, Outcome::kDrawn, Outcome::kDrawn,
     Outcome::kDrawn},
    {"from a column narrower",
     {23, 16},
     kOutSize,
     Outcome::kLogged,
     Outcome::kPushLine,
     Outcome::kLogged},
    {"to a row shorter",
     kOutSize,
     {24, 15},
     Outcome::kLogged,
     Outcome::kPushLine,
     Outcome::kLogged},
    {"both inputs smaller alike",
     {20, 16},
     {20, 16},
     Outcome::kLogged,
     Outcome::kLogged,
     Outcome::kLogged},
    {"empty inputs",
     {0, 0},
     {0, 0},
     Outcome::kLogged,
     Outcome::kLogged,
     Outcome::kLogged},
    {"the output's pixels in another shape",
     {16, 24},
     {48, 8},
     Outcome::kDrawn,
     Outcome::kDrawn,
     Outcome::kDrawn},
    {"to larger",
     kOutSize,
     {32, 16},
     Outcome::kDrawn,
     Outcome::kPushLine,
     Outcome::kDrawn},
    {"both inputs larger alike",
     {32, 16},
     {32, 16},
     Outcome::kDrawn,
     Outcome::kDrawn,
     Outcome::kCleared},
};

// Push and CrossZoom have columns of their own in the table; every other renderer shares the
// general one.
Outcome PackedOutcome(const PackedCase& c, int32_t index) {
  if (index == kPush) return c.push;
  if (index == kCrossZoom) return c.crossZoom;
  return c.outcome;
}

class Packed : public ::testing::TestWithParam<int32_t> {};

TEST_P(Packed, InputsOfOtherSizes) {
  const RgbRenderFn render = PackedRenderer(GetParam());
  if (render == nullptr) GTEST_SKIP() << "no packed renderer";
  const TransParams params = MakeParams(0.4, 1.0);
  for (const PackedCase& c : kPackedCases) {
    const Outcome outcome = PackedOutcome(c, GetParam());
    SCOPED_TRACE(::testing::Message() << c.what << ": " << OutcomeName(outcome));
    PackedBuffer from(c.from.width, c.from.height), to(c.to.width, c.to.height);
    from.FillPattern(3);
    to.FillPattern(4);
    PackedBuffer out(kOutSize.width, kOutSize.height);
    out.Fill(7);
    const std::vector<uint8_t> before = out.Bytes();
    CapturingLogger logger;
    {
      ScopedLogger installed(&logger);
      OnFreshThread(
          [&] { render(out.handle(), from.handle(), to.handle(), &params); });
    }
    ASSERT_TRUE(out.GuardsIntact() && from.GuardsIntact() && to.GuardsIntact());
    ExpectLines(logger, outcome, RendererName(GetParam(), "RGB"));
    if (outcome == Outcome::kCleared) {
      // The output was filled with 7, so zeros throughout show that the call wrote every byte.
      EXPECT_EQ(out.Bytes(), std::vector<uint8_t>(before.size(), 0));
      continue;
    }
    if (outcome != Outcome::kDrawn) {
      EXPECT_EQ(out.Bytes(), before);
      continue;
    }
    PackedBuffer sameFrom(kOutSize.width, kOutSize.height),
        sameTo(kOutSize.width, kOutSize.height),
        expected(kOutSize.width, kOutSize.height);
    // Only drawn cases get this far, and in those each input has at least the output's 384 pixels,
    // so the copy stays within the source. It ignores rows: from a 16x24 image, the first 24-pixel
    // row takes 16 pixels of row 0 and 8 of row 1.
    std::memcpy(sameFrom.bits(), from.bits(), sameFrom.Bytes().size());
    std::memcpy(sameTo.bits(), to.bits(), sameTo.Bytes().size());
    expected.Fill(7);
    OnFreshThread([&] {
      render(expected.handle(), sameFrom.handle(), sameTo.handle(), &params);
    });
    EXPECT_EQ(out.Bytes(), expected.Bytes());
  }
}

TEST_P(Packed, MissingPartsAndImpossibleOutputs) {
  const RgbRenderFn render = PackedRenderer(GetParam());
  if (render == nullptr) GTEST_SKIP() << "no packed renderer";
  const TransParams params = MakeParams(0.4, 1.0);
  PackedBuffer out(8, 6), from(8, 6), to(8, 6);
  from.FillPattern(3);
  to.FillPattern(4);
  out.Fill(7);
  const std::vector<uint8_t> before = out.Bytes();
  CapturingLogger logger;
  ScopedLogger installed(&logger);
  auto expectUntouched = [&](const char* what, ImageHandle o, ImageHandle f,
                             ImageHandle t, const TransParams* p) {
    render(o, f, t, p);
    EXPECT_EQ(out.Bytes(), before) << what;
    EXPECT_TRUE(out.GuardsIntact()) << what;
  };
  expectUntouched("no parameter record", out.handle(), from.handle(), to.handle(),
                  nullptr);
  expectUntouched("no output image", nullptr, from.handle(), to.handle(), &params);
  // Push compares the counts of "from" and "to" before anything else: a
  // missing image has none, so Push refuses that with its own line.
  for (int missing = 0; missing < 2; ++missing) {
    // ExpectLines wants exactly one line from Push, so the line of the previous round has to go
    // first.
    logger.lines.clear();
    expectUntouched("a missing input", out.handle(),
                    missing == 0 ? nullptr : from.handle(),
                    missing == 1 ? nullptr : to.handle(), &params);
    // The renderer name is left empty because neither of these two outcomes looks at it.
    ExpectLines(logger,
                GetParam() == kPush ? Outcome::kPushLine : Outcome::kUntouched, "");
  }
  // Drops the line Push has just logged; the check at the end then covers only the calls from here
  // on.
  logger.lines.clear();
  // ImageWrap may return null for these arguments, and the two cases are then passed over. The 8x6
  // size equals that of the other input, so no line about different counts is expected from Push
  // either.
  ImageHandle noBits = ImageWrap(8, 6, nullptr, 0);
  if (noBits != nullptr) {
    expectUntouched("from without pixels", out.handle(), noBits, to.handle(),
                    &params);
    expectUntouched("to without pixels", out.handle(), from.handle(), noBits,
                    &params);
    ImageFree(noBits);
  }
  // For -8x-6 the product is 48, the same as for the real 8x6 output, so a test of the pixel count
  // alone would not tell them apart; the signs have to be looked at.
  for (const Size size : {Size{0, 6}, Size{8, -6}, Size{-8, -6}}) {
    // Wraps the pixels of `out` itself, so anything drawn through the odd-sized image is seen by
    // the comparison in expectUntouched.
    ImageHandle spoilt = ImageWrap(size.width, size.height, out.bits(), 0);
    if (spoilt == nullptr) continue;
    expectUntouched("an impossible output size", spoilt, from.handle(), to.handle(),
                    &params);
    ImageFree(spoilt);
  }
  // Holds for Push as well, since its expected lines were checked and cleared above.
  EXPECT_TRUE(logger.lines.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, Packed, ::testing::Range(0, kTransitionTraitsCount),
                         RecordTestName);

}  // namespace
}  // namespace erasefx::testing
