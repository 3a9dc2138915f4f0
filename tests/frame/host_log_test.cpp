// The source file's base name that the host log message carries.
#include "frame/host_log.h"

#include <gtest/gtest.h>

#include <string>

namespace erasefx {
namespace {

TEST(SourceBaseName, TakesThePartAfterTheLastSeparator) {
  struct Case {
    const char16_t* path;
    const char16_t* base;
  };
  const Case cases[] = {
      {u"C:\\src\\erasefx\\push.cpp", u"push.cpp"},
      {u"/home/build/transitions/push.cpp", u"push.cpp"},
      {u"push.cpp", u"push.cpp"},
      {u"a/b\\c/push.cpp", u"c/push.cpp"},  // a backslash wins over later slashes
      {u"dir\\", u""},
      {u"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::u16string(SourceBaseName(c.path)), std::u16string(c.base));
  }
  static_assert(SourceBaseName(u"x\\y.cpp")[0] == u'y', "usable at compile time");
}

}  // namespace
}  // namespace erasefx
