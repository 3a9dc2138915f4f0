// Our logging library: the slot order the plug-in calls through, the
// formatting of the write, the level test and the default logger.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "qor_logger.h"

namespace {

// A scratch file of its own for each test, in the current folder: the C
// runtime's tmpfile() on Windows creates its files in the drive's root,
// where runs of several test programs at once now and then fail to get one.
class ScratchFile {
 public:
  explicit ScratchFile(const char* name) : name_(name) {
    file_ = std::fopen(name, "w+b");
  }
  ~ScratchFile() {
    if (file_ != nullptr) std::fclose(file_);
    std::remove(name_.c_str());
  }
  std::FILE* get() const { return file_; }

 private:
  std::string name_;
  std::FILE* file_ = nullptr;
};

std::string Format(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = QorFormatUtf8(format, args);
  va_end(args);
  return text;
}

// Calls virtual slot `slot` of the logger the way compiled plug-in code
// does: through the object's table of virtual functions.
template <typename Fn>
Fn Slot(HostLogger* logger, int slot) {
  void** table = *reinterpret_cast<void***>(logger);
  return reinterpret_cast<Fn>(table[slot]);
}

std::string ReadAll(std::FILE* file) {
  std::rewind(file);
  std::string text;
  char buffer[256];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    text.append(buffer, n);
  return text;
}

TEST(LoggerFormat, IntegersAndWideStrings) {
  EXPECT_EQ(Format(u"TrPushRGB input size not equal,input1:[%d, %d],input2:[%d,%d]  "
                   u"[%ls, %d]",
                   1920, 1080, 1280, 720, u"push.cpp", 4102),
            "TrPushRGB input size not equal,input1:[1920, 1080],input2:[1280,720]  "
            "[push.cpp, 4102]");
  EXPECT_EQ(Format(u"%d|%5d|%-4d|%05d|%x|%u", -7, 42, 3, 12, 255, 4000000000u),
            "-7|   42|3   |00012|ff|4000000000");
  EXPECT_EQ(Format(u"%ls and %s", u"gr\u00fc\u00dfe \U0001F600", "narrow"),
            "gr\xC3\xBC\xC3\x9F"
            "e \xF0\x9F\x98\x80 and narrow");
  EXPECT_EQ(Format(u"%ls|%.3ls|%6ls|", static_cast<const char16_t*>(nullptr),
                   u"abcdef", u"ab"),
            "(null)|abc|    ab|");
  EXPECT_EQ(Format(u"100%% %q %"), "100% %q %");
}

TEST(LoggerFormat, UnpairedSurrogateBecomesReplacementCharacter) {
  const char16_t text[] = {u'a', 0xD800, u'b', 0};
  EXPECT_EQ(QorUtf16ToUtf8(text),
            "a\xEF\xBF\xBD"
            "b");
}

TEST(StreamLogger, LevelTestAndWriteSitInSlotsSixAndSeven) {
  const ScratchFile scratch("logger-slots-six-and-seven.txt");
  std::FILE* sink = scratch.get();
  ASSERT_NE(sink, nullptr);
  QorStreamLogger logger(sink, 64);
  auto isEnabled = Slot<int32_t (*)(HostLogger*, int32_t)>(&logger, 6);
  auto write =
      Slot<void (*)(HostLogger*, int32_t, const char16_t*, ...)>(&logger, 7);
  EXPECT_NE(isEnabled(&logger, 64), 0);
  EXPECT_EQ(isEnabled(&logger, 63), 0);
  write(&logger, 64, u"[%d, %ls]", 7, u"x.cpp");
  write(&logger, 10, u"below the threshold");
  EXPECT_EQ(ReadAll(sink), "[7, x.cpp]\n");
}

TEST(StreamLogger, OneMessageIsOneLine) {
  const ScratchFile scratch("logger-one-message-one-line.txt");
  std::FILE* sink = scratch.get();
  ASSERT_NE(sink, nullptr);
  QorStreamLogger logger(sink, 0);
  logger.WriteFormatted(1, u"two\nlines%d", 2);
  logger.WriteText(1, u"plain");
  EXPECT_EQ(ReadAll(sink), "two lines2\nplain\n");
  logger.SetThreshold(5);
  EXPECT_EQ(logger.Threshold(), 5);
  EXPECT_EQ(logger.IsEnabled(4), 0);
}

TEST(DefaultLogger, CanBeReplacedAndRestored) {
  HostLogger* builtIn = QorGetDefaultLogger();
  ASSERT_NE(builtIn, nullptr);
  EXPECT_NE(builtIn->IsEnabled(64), 0);
  QorStreamLogger mine(nullptr, 0);
  EXPECT_EQ(QorSetDefaultLogger(&mine), builtIn);
  EXPECT_EQ(QorGetDefaultLogger(), &mine);
  QorSetDefaultLogger(nullptr);
  EXPECT_EQ(QorGetDefaultLogger(), nullptr);
  QorResetDefaultLogger();
  EXPECT_EQ(QorGetDefaultLogger(), builtIn);
}

}  // namespace
