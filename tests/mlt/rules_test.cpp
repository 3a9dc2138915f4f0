// The module's rules without MLT: which input plays first, where a frame
// falls, the properties and the service names.
#include <gtest/gtest.h>

#include "host_layer/errors.h"
#include "mlt/direction.h"
#include "mlt/service_names.h"
#include "mlt/settings.h"

namespace erasefx::mlt {
namespace {

using hosting::RenderFormat;

// Both spans and in/out count their last frame, so 0-99 is 100 frames long and the mix over 90-99
// is 10. A span is nullopt when the clip on that input is not known.
struct OrderCase {
  const char* what;
  std::optional<ClipSpan> first, second;
  int64_t in, out;
  PlayOrder expected;
};

// A track of clips at 0-99 and 90-199 mixed over 90-99, as Kdenlive plants
// them either way; a composition at either end of an upper clip 300-399
// over a lower clip 200-599.
const OrderCase kOrderCases[] = {
    {"mix, outgoing clip first", ClipSpan{0, 99}, ClipSpan{90, 199}, 90, 99,
     PlayOrder::kAsPlanted},
    {"mix, incoming clip first", ClipSpan{90, 199}, ClipSpan{0, 99}, 90, 99,
     PlayOrder::kExchanged},
    {"mix into a clip no longer than the mix", ClipSpan{90, 99}, ClipSpan{0, 99}, 90,
     99, PlayOrder::kExchanged},
    {"composition at the upper clip's start", ClipSpan{200, 599}, ClipSpan{300, 399},
     300, 324, PlayOrder::kAsPlanted},
    {"composition at the upper clip's end", ClipSpan{200, 599}, ClipSpan{300, 399},
     375, 399, PlayOrder::kExchanged},
    {"composition over a lower clip that starts with it", ClipSpan{300, 599},
     ClipSpan{300, 399}, 300, 324, PlayOrder::kAsPlanted},
    {"a clip straight on a track (melt's -mix)", std::nullopt, ClipSpan{90, 199}, 90,
     99, PlayOrder::kAsPlanted},
    {"nothing known", std::nullopt, std::nullopt, 90, 99, PlayOrder::kAsPlanted},
};

// Starts and ends both matter. In the third row both clips stop at 99, and only the first input's
// start at 90, shared with the transition, marks it as incoming. At 375-399 the second input stops
// with the transition while the first runs on to 599, so the second is outgoing and the order is
// exchanged.
TEST(PlayOrder, FollowsTheClipsOnTheTracks) {
  for (const OrderCase& c : kOrderCases)
    EXPECT_EQ(FindPlayOrder(c.first, c.second, c.in, c.out), c.expected) << c.what;
}

// The out frame is inclusive, so the divisor is length - 1: two frames, 40 and 41, give 0 and 1,
// and 13 frames step by 1/12. The ends are compared exactly, with no tolerance.
TEST(Progress, RunsFromZeroToOneOverTheWholeLength) {
  // Any length, lengthened or shortened: 0 at in, 1 at out.
  for (const int64_t length : {2, 13, 26, 51}) {
    const int64_t in = 40, out = in + length - 1;
    EXPECT_EQ(Progress(in, in, out), 0.0) << length;
    EXPECT_EQ(Progress(out, in, out), 1.0) << length;
    // Below 0, so that the strict comparison also holds for the first frame, whose progress is
    // 0.0.
    double last = -1;
    for (int64_t frame = in; frame <= out; ++frame) {
      EXPECT_GT(Progress(frame, in, out), last) << length << " frame " << frame;
      last = Progress(frame, in, out);
    }
  }
  EXPECT_EQ(Progress(5, 5, 9), 0.0);
  EXPECT_EQ(Progress(7, 5, 9), 0.5);
  // Outside the transition it holds; a one-frame transition is at its end.
  EXPECT_EQ(Progress(2, 5, 9), 0.0);
  EXPECT_EQ(Progress(12, 5, 9), 1.0);
  // Here out - in is 0, so a plain quotient would be 0/0; this length needs a case of its own.
  EXPECT_EQ(Progress(5, 5, 5), 1.0);
}

TEST(Settings, ReadsTheProperties) {
  // Null pointers stand for properties that are not set.
  const Settings defaults = ReadSettings(nullptr, nullptr, nullptr);
  EXPECT_EQ(defaults.ease, hosting::Ease::kLinear);
  EXPECT_FALSE(defaults.reverse);
  EXPECT_EQ(defaults.renderer, RendererChoice::kAuto);
  const Settings set = ReadSettings("in-out-sine", "1", "packed");
  EXPECT_EQ(set.ease, hosting::Ease::kInOutSine);
  EXPECT_TRUE(set.reverse);
  EXPECT_EQ(set.renderer, RendererChoice::kPacked);
}

TEST(Settings, RefusesWhatItDoesNotKnowNamingIt) {
  const struct {
    const char *ease, *reverse, *renderer, *named;
  } cases[] = {{"bouncy", "0", "auto", "bouncy"},
               {"linear", "yes", "auto", "yes"},
               {"linear", "0", "gpu", "gpu"}};
  for (const auto& c : cases) {
    try {
      ReadSettings(c.ease, c.reverse, c.renderer);
      // Reached only when nothing was thrown; without it a word wrongly accepted would pass
      // unnoticed.
      ADD_FAILURE() << c.named << " was taken";
    } catch (const hosting::UsageError& error) {
      EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos)
          << error.what();
    }
  }
}

// An odd width or height outranks even an explicit planar choice; next comes the explicit choice,
// which outranks the RGBA flag; the flag decides only under kAuto.
TEST(Renderer, PlanarUnlessRgbaIsAskedForOrTheSizeIsOdd) {
  EXPECT_EQ(ChooseRenderer(RendererChoice::kAuto, false, 1920, 1080),
            RenderFormat::kPlanar);
  EXPECT_EQ(ChooseRenderer(RendererChoice::kAuto, true, 1920, 1080),
            RenderFormat::kPacked);
  EXPECT_EQ(ChooseRenderer(RendererChoice::kPlanar, true, 1920, 1080),
            RenderFormat::kPlanar);
  EXPECT_EQ(ChooseRenderer(RendererChoice::kPacked, false, 1920, 1080),
            RenderFormat::kPacked);
  EXPECT_EQ(ChooseRenderer(RendererChoice::kPlanar, false, 321, 240),
            RenderFormat::kPacked);
  EXPECT_EQ(ChooseRenderer(RendererChoice::kAuto, false, 320, 241),
            RenderFormat::kPacked);
}

// A space becomes an underscore, but a capital inside a word adds none: MoveRect_1 gives
// moverect_1.
TEST(ServiceName, IsTheRecordNameInSmallLettersWithUnderscores) {
  EXPECT_EQ(ServiceName("Push"), "erasefx.push");
  EXPECT_EQ(ServiceName("Linear Wipe"), "erasefx.linear_wipe");
  EXPECT_EQ(ServiceName("MoveRect_1"), "erasefx.moverect_1");
}

}  // namespace
}  // namespace erasefx::mlt
