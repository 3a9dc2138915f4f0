// The words every door shares: the renderers' names with the command's
// older spelling, and one wording per refusal, naming the value refused and
// what would be taken.
#include "host_layer/vocabulary.h"

#include <gtest/gtest.h>

#include "host_layer/errors.h"
#include "host_layer/timing.h"

namespace erasefx::hosting {
namespace {

TEST(Vocabulary, RendererNamesAndTheOlderSpelling) {
  EXPECT_EQ(ParseRenderer("planar"), RenderFormat::kPlanar);
  EXPECT_EQ(ParseRenderer("packed"), RenderFormat::kPacked);
  // The older words "yuv" and "rgb" are taken only when the second argument is true; without it
  // "rgb" is refused below like an unknown name.
  EXPECT_EQ(ParseRenderer("yuv", true), RenderFormat::kPlanar);
  EXPECT_EQ(ParseRenderer("rgb", true), RenderFormat::kPacked);
  EXPECT_THROW(ParseRenderer("rgb"), UsageError);
  // The flag adds words but does not loosen the match: a capital P is still refused.
  EXPECT_THROW(ParseRenderer("Planar", true), UsageError);
}

TEST(Vocabulary, RefusalsNameTheValueAndTheChoices) {
  struct Case {
    std::string got, want;
  };
  // Each text is compared whole, so the order of the choices and the punctuation count too. The
  // index range follows the list given: two names make "0 to 1".
  const Case cases[] = {
      {RendererRefusal("rgb"), "unknown renderer \"rgb\" (one of planar, packed)"},
      {EaseRefusal("bounce"),
       "unknown ease \"bounce\" (one of linear, in-quad, out-quad, in-out-quad, "
       "in-cubic, out-cubic, in-out-cubic, in-sine, out-sine, in-out-sine)"},
      {TransitionRefusal("Nope", {"Erase", "Bar"}),
       "unknown transition \"Nope\" (one of Erase, Bar, or an index from 0 to 1)"},
      {FractionRefusal("t", 1.5), "t must be a fraction from 0 to 1, not 1.5"},
      {FractionRefusal("t", -0.01), "t must be a fraction from 0 to 1, not -0.01"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
  try {
    // The parser must throw the very text EaseRefusal builds; returning normally reaches FAIL, and
    // an exception of another type escapes the handler and fails the test.
    ParseEase("bounce");
    FAIL() << "no refusal";
  } catch (const UsageError& refusal) {
    EXPECT_EQ(refusal.what(), EaseRefusal("bounce"));
  }
}

}  // namespace
}  // namespace erasefx::hosting
