// The one -o checker: which outputs each request takes, in its own words,
// and the name, pattern and input-overwrite checks every subcommand shares.
#include "cli/output_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host_layer/errors.h"

namespace erasefx::cli {
namespace {

namespace fs = std::filesystem;

// The refusal `check` throws, or "" when it passes.
template <class Check>
std::string Refusal(Check check) {
  // Only a UsageError becomes text. Any other exception leaves this helper and fails the test, so
  // an unexpected filesystem error can't pass for a refusal.
  try {
    check();
  } catch (const hosting::UsageError& error) {
    return error.what();
  }
  return "";
}

// One row of the table below. `name` becomes part of the test's name, so it must be unique and
// hold only characters GoogleTest allows there.
struct KindCase {
  const char* name;
  OutputRequest request;
  const char* out;
  const char* refusal;  // "" when taken
};

class OutputKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(OutputKindTest, TakesOrRefusesInTheRequestsWords) {
  const KindCase& c = GetParam();
  // Refusal returns a std::string, so this compares the text and not the pointers. The whole
  // message must match, and "" means nothing was thrown.
  EXPECT_EQ(Refusal([&] { CheckOutputKind(c.request, c.out); }), c.refusal);
}

// The same output can pass for one request and fail for another: a.mp4 is taken by Frames(30) but
// refused by AtTime(). The a.PNG row needs an upper-case extension to count as a picture, and the
// message must repeat the name as it was typed.
INSTANTIATE_TEST_SUITE_P(
    Requests, OutputKindTest,
    ::testing::Values(
        KindCase{"AtTakesAPicture", OutputRequest::AtFraction(), "a.png", ""},
        KindCase{"AtTakesAClip", OutputRequest::AtFraction(), "a.y4m", ""},
        KindCase{"FramesTakeAPattern", OutputRequest::Frames(30), "f-%04d.png", ""},
        KindCase{"FramesTakeAnEncodedClip", OutputRequest::Frames(30), "a.mp4", ""},
        KindCase{"FramesRefuseAPicture", OutputRequest::Frames(30), "a.PNG",
                 "--frames 30 needs a numbered-file pattern (frame-%04d.png) or a "
                 "clip (.y4m) for -o, not the single picture a.PNG"},
        KindCase{"SpliceTakesStandardOutput", OutputRequest::Splice(), "-", ""},
        KindCase{
            "SpliceRefusesAPicture", OutputRequest::Splice(), "out.jpg",
            "splice writes many frames: -o needs a numbered-file pattern "
            "(frame-%04d.png) or a clip (.y4m), not the single picture out.jpg"},
        KindCase{"TimeTakesAPicture", OutputRequest::AtTime(), "a.png", ""},
        KindCase{"TimeTakesStandardOutput", OutputRequest::AtTime(), "-", ""},
        KindCase{"TimeRefusesAPattern", OutputRequest::AtTime(), "f-%d.png",
                 "--time draws one frame: -o needs a picture or a .y4m clip, not "
                 "f-%d.png"},
        KindCase{"TimeRefusesAnEncodedClip", OutputRequest::AtTime(), "a.mp4",
                 "--time draws one frame: -o needs a picture or a .y4m clip, not "
                 "a.mp4"},
        KindCase{"DemoTakesAPicture", OutputRequest::Demo(), "sheet.png", ""},
        KindCase{"DemoRefusesAClip", OutputRequest::Demo(), "sheet.y4m",
                 "the demo writes one picture (like erasefx-demo.png), not "
                 "sheet.y4m"}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return info.param.name; });

// Works on real files, because whether two paths are the same file can't be told from their text
// alone.
class OutputCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folders.
    folder_ = fs::temp_directory_path() /
              ("erasefx-output-check-" + std::to_string(getpid()));
    fs::create_directories(folder_);
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // test body starts.
    std::ofstream(Path("a.y4m")) << "clip";
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string Path(const std::string& name) const {
    return (folder_ / name).string();
  }

  fs::path folder_;
};

TEST_F(OutputCheckTest, RefusesNamesWhoseTypeCannotBeTold) {
  // Appending an empty name leaves a trailing separator, so the expected message can add "out.mp4"
  // directly to the folder.
  const std::string folder = Path("");
  EXPECT_EQ(Refusal([&] { CheckOutputName(folder); }),
            folder + " is a folder; give -o a file name in it, like " + folder +
                "out.mp4");
  EXPECT_EQ(Refusal([&] { CheckOutputName(Path("out")); }),
            "-o " + Path("out") +
                " has no extension to tell its type; add one: .mp4 or .mkv "
                "(encoded, with sound), .y4m (raw clip), or a pattern like "
                "frame-%04d.png");
  // Standard output has no extension either, yet it must pass.
  EXPECT_EQ(Refusal([&] { CheckOutputName("-"); }), "");
}

TEST_F(OutputCheckTest, RefusesAnOutputThatIsAnInputByAnyPath) {
  // A hard link has its own name and no target to resolve, so only comparing the files themselves
  // reveals the match.
  fs::create_hard_link(Path("a.y4m"), Path("link.y4m"));
  // Joined as strings so that the "/./" stays in the path.
  const std::string dotted = folder_.string() + "/./a.y4m";
  for (const std::string& out : {Path("a.y4m"), Path("link.y4m"), dotted})
    EXPECT_EQ(Refusal([&] {
                // The match is the second input, so the check must look past the first and name
                // the one that matched.
                RefuseOutputOverInput(out, {"b.y4m", Path("a.y4m")});
              }),
              "the output " + out + " is the input " + Path("a.y4m") +
                  "; choose another name for -o")
        << out;
  // A new name, or one that is some other file, is no input.
  std::ofstream(Path("other.y4m")) << "other";
  // The output doesn't exist yet, which must count as no match and not raise an error.
  EXPECT_EQ(Refusal(
                [&] { RefuseOutputOverInput(Path("new.y4m"), {Path("a.y4m")}); }),
            "");
  EXPECT_EQ(Refusal(
                [&] { RefuseOutputOverInput(Path("other.y4m"), {Path("a.y4m")}); }),
            "");
}

TEST_F(OutputCheckTest, ChecksInTheOrderTheCommandSaysThem) {
  // The kind before standard input twice, which comes before the pattern,
  // the name and the inputs.
  EXPECT_EQ(Refusal([&] {
              // This call breaks two rules at once, so the message shows which is checked first.
              // With a start position of 0, rfind returns 0 only when the text begins with the
              // phrase.
              CheckOutput(OutputRequest::Splice(), "x.png", {"-", "-"});
            }).rfind("splice writes many frames", 0),
            0u);
  EXPECT_EQ(Refusal([&] {
              CheckOutput(OutputRequest::Splice(), "f-%x.png", {"-", "-"});
            }),
            "only one input can be standard input");
  EXPECT_EQ(Refusal([&] {
              // The kind check accepts this name as a pattern; the count of %d is what refuses it.
              CheckOutput(OutputRequest::Frames(2), "f-%d%d.png", {"a.y4m"});
            }),
            "the output pattern f-%d%d.png needs exactly one %d (like "
            "frame-%04d.png)");
  EXPECT_EQ(Refusal([&] {
              CheckOutput(OutputRequest::AtFraction(), Path("a.y4m"),
                          {Path("a.y4m")});
            }),
            "the output " + Path("a.y4m") + " is the input " + Path("a.y4m") +
                "; choose another name for -o");
  EXPECT_EQ(
      Refusal([&] {
        // A single "-" among the inputs is allowed, and out.y4m need not exist.
        CheckOutput(OutputRequest::Splice(), Path("out.y4m"), {Path("a.y4m"), "-"});
      }),
      "");
}

}  // namespace
}  // namespace erasefx::cli
