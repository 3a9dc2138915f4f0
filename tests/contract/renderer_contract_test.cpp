// What every renderer of the table shares, run over the rows of
// expectations.cpp: it starts on "from" and ends on "to" where it does so,
// shows the whole frame its row names for timings outside the transition,
// stays inside the frames for every position, draws nothing for geometry no
// frame can have, treats every row alike where its traits say so, and never
// writes its inputs (every call below checks the inputs and the guards
// around all three frames).
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "frame/planar.h"
#include "tarn_image.h"
#include "tests/contract/expectations.h"
#include "tests/support/frames.h"
#include "tests/support/plugin.h"
#include "tests/support/scene.h"
#include "transitions/traits.h"

namespace erasefx::testing {
namespace {

// Inputs and output patterned differently, so a sample taken from the
// wrong frame or left unwritten shows.
const SceneContents kContents{Pattern(3), Pattern(1), Pattern(2)};

::testing::AssertionResult PlanarShows(const PlanarScene& scene, Shows shows,
                                       Padding padding) {
  if (padding == Padding::kKept && !scene.PaddingUntouched()) {
    return ::testing::AssertionFailure() << "the output's row padding was written";
  }
  if (shows == Shows::kInside) return ::testing::AssertionSuccess();
  const PlanarBuffer& expected = shows == Shows::kFrom ? scene.from : scene.to;
  const bool same = padding == Padding::kCopied
                        ? scene.out.AllBytes() == expected.AllBytes()
                        : scene.out.UsedSamples() == expected.UsedSamples();
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the output is not the "
         << (shows == Shows::kFrom ? "\"from\"" : "\"to\"") << " frame";
}

::testing::AssertionResult PackedShows(const PackedScene& scene, Shows shows) {
  if (shows == Shows::kInside) return ::testing::AssertionSuccess();
  const PackedBuffer& expected = shows == Shows::kFrom ? scene.from : scene.to;
  if (scene.out.Bytes() == expected.Bytes()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the output is not the "
         << (shows == Shows::kFrom ? "\"from\"" : "\"to\"") << " image";
}

// Renders one case on fresh frames, checking inputs and guards, then what
// the output shows.
void RunCase(const RendererUnderTest& r, const TimingCase& c) {
  SCOPED_TRACE(::testing::Message()
               << "position " << c.position << " of " << c.duration << " on "
               << c.frames.width << "x" << c.frames.height);
  if (r.renderer == Renderer::kPlanar) {
    const Frames& f = c.frames;
    PlanarScene scene(r.index, {f.width, f.height, f.strideY, f.strideU}, kContents);
    scene.RenderChecked(c.position, c.duration);
    EXPECT_TRUE(PlanarShows(scene, c.shows, ExpectationOf(r.index).planar.padding));
  } else {
    PackedScene scene(r.index, {c.frames.width, c.frames.height}, kContents);
    scene.RenderChecked(c.position, c.duration);
    EXPECT_TRUE(PackedShows(scene, c.shows));
  }
}

struct ParamName {
  std::string operator()(
      const ::testing::TestParamInfo<RendererUnderTest>& info) const {
    return RendererTestName(info.param);
  }
};

// ---- The ends and timings outside the transition -----------------------------

class Ends : public ::testing::TestWithParam<RendererUnderTest> {};

TEST_P(Ends, StartsOnFromAndEndsOnTo) {
  for (const TimingCase& c :
       ExpectationOf(GetParam().index).Of(GetParam().renderer).ends) {
    RunCase(GetParam(), c);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Ends, ::testing::ValuesIn(RenderersWith(&RendererExpectation::ends)),
    ParamName());

class Outside : public ::testing::TestWithParam<RendererUnderTest> {};

TEST_P(Outside, PositionsOutsideTheTransition) {
  for (const TimingCase& c :
       ExpectationOf(GetParam().index).Of(GetParam().renderer).outside) {
    RunCase(GetParam(), c);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Outside,
    ::testing::ValuesIn(RenderersWith(&RendererExpectation::outside)), ParamName());

// ---- Every renderer ---------------------------------------------------------

class EveryRenderer : public ::testing::TestWithParam<RendererUnderTest> {
 protected:
  bool planar() const { return GetParam().renderer == Renderer::kPlanar; }
  int32_t index() const { return GetParam().index; }
};

// Every step along the way and a little beyond, on tiny and odd frames.
TEST_P(EveryRenderer, EveryStepStaysInsideTheFrames) {
  const std::pair<int32_t, int32_t> sizes[] = {{1, 1},  {2, 1},  {1, 2},  {3, 3},
                                               {33, 5}, {5, 33}, {40, 4}, {40, 41}};
  for (const auto& [w, h] : sizes) {
    for (int step = -4; step <= 44; ++step) {
      SCOPED_TRACE(::testing::Message()
                   << w << "x" << h << " at " << step << " of 40");
      if (planar()) {
        PlanarScene scene(index(), {w, h}, kContents);
        scene.RenderChecked(step, 40);
      } else {
        PackedScene scene(index(), {w, h}, kContents);
        scene.RenderChecked(step, 40);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, EveryRenderer, ::testing::ValuesIn(AllRenderers()),
                         ParamName());

// ---- Row order -----------------------------------------------------------------

// The image with its memory rows in reverse order.
std::vector<uint8_t> RowsReversed(const PackedBuffer& image) {
  std::vector<uint8_t> bytes;
  for (int32_t row = image.height() - 1; row >= 0; --row) {
    const uint8_t* first = image.AtMemory(0, row);
    bytes.insert(bytes.end(), first, first + image.rowBytes());
  }
  return bytes;
}

void Overwrite(PackedBuffer& image, const std::vector<uint8_t>& bytes) {
  std::copy(bytes.begin(), bytes.end(), image.bits());
}

class RowOrderFree : public ::testing::TestWithParam<RendererUnderTest> {};

// A packed renderer that treats every row alike draws the same picture on
// images stored the other way up, so an editor may hand it top-down frames.
TEST_P(RowOrderFree, DrawsTheSamePictureOnImagesTheOtherWayUp) {
  for (double position : {0.2, 0.5, 0.8}) {
    SCOPED_TRACE(::testing::Message() << "position " << position);
    PackedScene upright(GetParam().index, {37, 70}, kContents);
    upright.RenderChecked(position, 1);
    PackedScene flipped(GetParam().index, {37, 70}, kContents);
    Overwrite(flipped.from, RowsReversed(upright.from));
    Overwrite(flipped.to, RowsReversed(upright.to));
    flipped.Snapshot();
    flipped.RenderChecked(position, 1);
    EXPECT_EQ(flipped.out.Bytes(), RowsReversed(upright.out));
  }
}

std::vector<RendererUnderTest> RowOrderFreeRenderers() {
  std::vector<RendererUnderTest> free;
  for (const RendererUnderTest& r : RenderersOf(Renderer::kPacked)) {
    if (kTransitionTraits[r.index].rowOrderFree) free.push_back(r);
  }
  return free;
}

INSTANTIATE_TEST_SUITE_P(Table, RowOrderFree,
                         ::testing::ValuesIn(RowOrderFreeRenderers()), ParamName());

// ---- Geometry no frame can have ---------------------------------------------

class UnusablePlanarRecords : public ::testing::TestWithParam<RendererUnderTest> {};

// The renderer leaves every byte of the output as it was.
TEST_P(UnusablePlanarRecords, DrawNothing) {
  const int32_t index = GetParam().index;
  struct Case {
    const char* what;
    PlanarGeometry frames;
    void (*spoil)(YuvFrame& frame);
  };
  const Case cases[] = {
      {"a luma stride shorter than a row", {8, 4, 5, 4}, nullptr},
      {"a chroma stride shorter than a row", {8, 4, 8, 3}, nullptr},
      {"a V stride shorter than the U stride", {8, 4, 8, 6, 4}, nullptr},
      {"a width of 0 over a real frame", {8, 4}, [](YuvFrame& f) { f.width = 0; }},
      {"a height of 0 over a real frame", {8, 4}, [](YuvFrame& f) { f.height = 0; }},
      {"a negative width", {8, 4}, [](YuvFrame& f) { f.width = -8; }},
      {"a negative height", {8, 4}, [](YuvFrame& f) { f.height = -4; }},
      {"a width past the largest frame",
       {8, 4},
       [](YuvFrame& f) { f.width = kMaxDimension + 1; }},
      {"a height past the largest frame",
       {8, 4},
       [](YuvFrame& f) { f.height = kMaxDimension + 1; }},
      {"an empty picture", {0, 0}, nullptr},
      {"no columns", {0, 5}, nullptr},
      {"no rows", {5, 0}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlanarScene scene(index, c.frames, kContents);
    if (c.spoil != nullptr) c.spoil(*scene.out.frame());
    scene.RenderChecked(0.5, 1);
    EXPECT_EQ(scene.out.AllBytes(), scene.outBefore());
  }
}

INSTANTIATE_TEST_SUITE_P(Table, UnusablePlanarRecords,
                         ::testing::ValuesIn(RenderersOf(Renderer::kPlanar)),
                         ParamName());

// Empty images, and images that claim a size no frame has over a few bytes
// of memory.
class UnusablePackedImages : public ::testing::TestWithParam<RendererUnderTest> {};

TEST_P(UnusablePackedImages, DrawNothing) {
  const int32_t index = GetParam().index;
  for (const auto& [w, h] : {std::pair{0, 0}, std::pair{0, 5}, std::pair{5, 0}}) {
    SCOPED_TRACE(::testing::Message() << w << "x" << h);
    PackedScene scene(index, {w, h}, kContents);
    scene.RenderChecked(0.5, 1);
    EXPECT_EQ(scene.out.Bytes(), scene.outBefore());
  }
  for (const auto& [w, h] :
       {std::pair{kMaxDimension + 1, 1}, std::pair{1, kMaxDimension + 1}}) {
    SCOPED_TRACE(::testing::Message()
                 << w << "x" << h << " claimed over 2x2 pixels");
    PackedScene scene(index, {2, 2}, kContents);
    ImageHandle out = ImageWrap(w, h, scene.out.bits(), 0);
    ImageHandle from = ImageWrap(w, h, scene.from.bits(), 0);
    ImageHandle to = ImageWrap(w, h, scene.to.bits(), 0);
    ASSERT_TRUE(out && from && to);
    const TransParams params = MakeParams(0.5, 1);
    PackedRenderer(index)(out, from, to, &params);
    ImageFree(out);
    ImageFree(from);
    ImageFree(to);
    EXPECT_TRUE(scene.InputsUntouched());
    EXPECT_EQ(scene.out.Bytes(), scene.outBefore());
  }
}

INSTANTIATE_TEST_SUITE_P(Table, UnusablePackedImages,
                         ::testing::ValuesIn(RenderersOf(Renderer::kPacked)),
                         ParamName());

}  // namespace
}  // namespace erasefx::testing
