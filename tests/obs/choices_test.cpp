// The words OBS stores and shows for our transitions, and what each choice
// makes of OBS's progress.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "obs/choices.h"

namespace erasefx::obs {
namespace {

// Runs of spaces, dashes and underscores split both forms, but a capital or digit inside a word
// splits only the readable one: odd--Name2 gives Odd Name 2 and erasefx_odd_name2. OBS saves a
// source's id with the scene collection, so a changed id would no longer match transitions already
// saved.
TEST(ObsNames, EachRecordNameReadsAsWordsAndKeepsAStableSourceId) {
  const std::vector<std::pair<const char*, std::pair<const char*, const char*>>>
      cases = {
          {"Erase", {"Erase", "erasefx_erase"}},
          {"Erase_slide", {"Erase Slide", "erasefx_erase_slide"}},
          {"Roll_right_top", {"Roll Right Top", "erasefx_roll_right_top"}},
          {"MoveRect_1", {"Move Rect 1", "erasefx_moverect_1"}},
          {"Linear Wipe", {"Linear Wipe", "erasefx_linear_wipe"}},
          {"DoorWay", {"Door Way", "erasefx_doorway"}},
          {"CrossZoom", {"Cross Zoom", "erasefx_crosszoom"}},
          {"  odd--Name2 ", {"Odd Name 2", "erasefx_odd_name2"}},
      };
  for (const auto& [record, expected] : cases) {
    EXPECT_EQ(ReadableName(record), expected.first) << record;
    EXPECT_EQ(SourceId(record), expected.second) << record;
  }
}

TEST(ObsChoices, ForwardIsTheCommandsAtAndBackwardSwapsTheScenesAndRunsBack) {
  Choices forward;
  forward.ease = hosting::Ease::kInQuad;
  const FrameStep step = StepAt(forward, 0.25);
  EXPECT_FALSE(step.swapped);
  EXPECT_EQ(step.position, hosting::EaseFraction(hosting::Ease::kInQuad, 0.25));
  EXPECT_EQ(AtFraction(forward, 0.25), 0.25);

  Choices backward = forward;
  backward.direction = Direction::kBackward;
  const FrameStep back = StepAt(backward, 0.25);
  EXPECT_TRUE(back.swapped);
  EXPECT_EQ(AtFraction(backward, 0.25), 0.75);
  // The fraction is turned round before the ease, not after: with in-quad as the square, 0.75
  // gives 0.5625, whereas easing 0.25 first and then turning it round would give 0.9375.
  EXPECT_EQ(back.position, hosting::EaseFraction(hosting::Ease::kInQuad, 0.75));
  // The ends stay exact, so the first frame is the scene shown and the
  // last the new one in either direction.
  EXPECT_EQ(StepAt(backward, 0.0).position, 1.0);
  EXPECT_EQ(StepAt(backward, 1.0).position, 0.0);
}

TEST(ObsChoices, StoredWordsAreReadAndUnknownOnesKeepTheDefaultAndAreNamed) {
  // One list serves all three calls and is still empty before the last, so the test does not
  // settle whether ParseChoices clears it or appends to it.
  std::vector<std::string> unknown;
  // All three words differ from the defaults, so a word that was ignored would show.
  Choices read = ParseChoices("out-cubic", kBackward, kPlanar, &unknown);
  EXPECT_EQ(read.ease, hosting::Ease::kOutCubic);
  EXPECT_EQ(read.direction, Direction::kBackward);
  EXPECT_EQ(read.format, hosting::RenderFormat::kPlanar);
  EXPECT_TRUE(unknown.empty());

  // Empty words mean the default and, unlike unknown ones, are not reported.
  read =
      ParseChoices("", "", "", &unknown);  // a transition saved before the settings
  EXPECT_EQ(read.ease, hosting::Ease::kLinear);
  EXPECT_EQ(read.format, hosting::RenderFormat::kPacked);
  EXPECT_TRUE(unknown.empty());

  read = ParseChoices("bounce", "sideways", "gpu", &unknown);
  EXPECT_EQ(read.ease, hosting::Ease::kLinear);
  EXPECT_EQ(read.direction, Direction::kForward);
  EXPECT_EQ(read.format, hosting::RenderFormat::kPacked);
  EXPECT_EQ(unknown, (std::vector<std::string>{"ease=bounce", "direction=sideways",
                                               "renderer=gpu"}));
}

// Walks the host's own list, so an ease added there without a word or a text here fails.
TEST(ObsChoices, EveryEaseOfTheHostListHasItsWordAndAListText) {
  for (const std::string& name : hosting::EaseNames()) {
    EXPECT_EQ(EaseWord(hosting::ParseEase(name)), name);
    EXPECT_FALSE(ReadableEase(name).empty());
  }
  EXPECT_EQ(ReadableEase("in-out-sine"), "In-out sine");
}

}  // namespace
}  // namespace erasefx::obs
