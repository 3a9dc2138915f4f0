// Colour tags: what conflicts between two clips, what one takes from the
// other, how they are said, and the options that write them.
#include "cli/colour_tags.h"

#include <gtest/gtest.h>

namespace erasefx::cli {
namespace {

const ColourTags kHd{"bt709", "bt709", "bt709", "tv"};
const ColourTags kUntagged{};

TEST(ColourTags, ConflictOnlyWhereBothSayAndDiffer) {
  const struct {
    ColourTags a, b;
    bool conflict;
  } cases[] = {
      {kHd, kHd, false},
      {kHd, kUntagged, false},  // unknown fields take any value
      {kHd, {"", "", "bt709", ""}, false},
      {kHd, {"bt470bg", "", "", "tv"}, true},
      {kHd, {"", "", "smpte170m", ""}, true},
      // An unknown range is limited: full range always differs from it.
      {kUntagged, {"", "", "", "pc"}, true},
      {{"", "", "", "tv"}, kUntagged, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a.ConflictsWith(c.b), c.conflict)
        << c.a.Text() << " / " << c.b.Text();
    EXPECT_EQ(c.b.ConflictsWith(c.a), c.conflict)
        << c.b.Text() << " / " << c.a.Text();
  }
}

TEST(ColourTags, EachFieldFromTheFirstThatKnowsIt) {
  const ColourTags partial{"bt709", "", "", "pc"};
  const ColourTags other{"bt470bg", "smpte170m", "bt470bg", "tv"};
  const ColourTags joined = partial.Or(other);
  EXPECT_EQ(joined.primaries, "bt709");
  EXPECT_EQ(joined.transfer, "smpte170m");
  EXPECT_EQ(joined.matrix, "bt470bg");
  EXPECT_EQ(joined.range, "pc");
  EXPECT_TRUE(joined.IsFullRange());
  EXPECT_FALSE(joined.IsBt709());
  EXPECT_TRUE(kHd.IsBt709());
  EXPECT_FALSE(kUntagged.Or(kUntagged).Known());
}

TEST(ColourTags, SaidInOneOrderWithUnknownsMarked) {
  EXPECT_EQ(kHd.Text(), "bt709/bt709/bt709/tv");
  EXPECT_EQ((ColourTags{"", "", "bt709", ""}).Text(), "?/?/bt709/?");
  EXPECT_EQ(kUntagged.Text(), "untagged");
}

TEST(ColourTags, OnlyKnownTagsAreWritten) {
  std::vector<std::string> args{"-c:v", "libx264"};
  AddColourTags({"bt709", "", "bt709", "pc"}, args);
  EXPECT_EQ(args, (std::vector<std::string>{"-c:v", "libx264", "-color_primaries",
                                            "bt709", "-colorspace", "bt709",
                                            "-color_range", "pc"}));
  std::vector<std::string> none;
  AddColourTags(kUntagged, none);
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace erasefx::cli
