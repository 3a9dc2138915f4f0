// The edit-list reader: a JSON list and the command line's options give the
// same per-clip and per-junction values, each named in its source's words,
// and a malformed list is refused at its place.
#include "cli/edit_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host_layer/errors.h"

namespace erasefx::cli {
namespace {

namespace fs = std::filesystem;

// Fixture that writes each JSON text to a real file, since EditListOf takes the list as a path in
// options.edl. Read and Refusal share list_, so a later call overwrites the earlier list, and the
// expected messages are built from that same path.
class EditListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    // Tests within one process reuse the name, which works because TearDown removes the folder
    // after each.
    folder_ = fs::temp_directory_path() /
              ("erasefx-edit-list-" + std::to_string(getpid()));
    fs::create_directories(folder_);
    list_ = (folder_ / "list.json").string();
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The list read from `json`, with `options` beside it.
  EditList Read(const std::string& json, SpliceOptions options = {}) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement. A named
    // stream could still hold the text in its buffer when EditListOf opens the file.
    std::ofstream(list_, std::ios::binary) << json;
    options.edl = list_;
    return EditListOf(options);
  }
  // The refusal of reading `json`.
  std::string Refusal(const std::string& json, SpliceOptions options = {}) {
    try {
      Read(json, options);
    } catch (const hosting::UsageError& error) {
      return error.what();
    }
    // An accepted list gives this marker, so a test that expects a refusal fails with a readable
    // difference. Exceptions of other types are not caught and fail the test themselves.
    return "(read)";
  }

  fs::path folder_;
  std::string list_;
};

TEST_F(EditListTest, ReadsClipsAndJunctionsWithTheirNames) {
  const EditList list = Read(R"({
    "clips": [{"file": "a.y4m", "in": "1s", "out": 90},
              {"file": "/abs/b.mp4"}, {"file": "-"}],
    "junctions": [{"transition": "Erase", "duration": "12f", "offset": 2.5},
                  {"transition": "Push", "duration": 8, "ease": "smooth"}]})");
  // A relative file is resolved against the list's own folder, while an absolute path and "-" come
  // back unchanged.
  const std::string dir = folder_.string() + "/";
  EXPECT_EQ(list.clips,
            (std::vector<std::string>{dir + "a.y4m", "/abs/b.mp4", "-"}));
  EXPECT_EQ(list.ins, (std::vector<std::string>{"1s", "", ""}));
  // The JSON number 90 comes back as the text "90", just as an option would give it. A clip
  // without the key gets an empty string, which keeps ins and outs index for index with clips.
  EXPECT_EQ(list.outs, (std::vector<std::string>{"90", "", ""}));
  EXPECT_EQ(list.transitions, (std::vector<std::string>{"Erase", "Push"}));
  EXPECT_EQ(list.overlaps, (std::vector<std::string>{"12f", "8"}));
  EXPECT_EQ(list.offsets, (std::vector<std::string>{"2.5", ""}));
  // A missing ease becomes "linear" here, whereas a missing offset above stays empty.
  EXPECT_EQ(list.eases, (std::vector<std::string>{"linear", "smooth"}));
  EXPECT_EQ(list.outNames[0], list_ + ": clips[0].out");
  EXPECT_EQ(list.overlapNames[1], list_ + ": junctions[1].duration");
  EXPECT_EQ(list.offsetNames[0], list_ + ": junctions[0].offset");
  EXPECT_EQ(list.transitionNames[0], list_ + ": junctions[0].transition");
  // The first junction's ease was defaulted, not read from the list, so it has no place to name.
  EXPECT_EQ(list.easeNames,
            (std::vector<std::string>{"", list_ + ": junctions[1].ease"}));
}

TEST_F(EditListTest, OneJunctionOrTheOptionsServeEveryJunction) {
  SpliceOptions options;
  options.transitions = {"Erase"};
  options.overlaps = {"10f"};
  options.eases = {"in", "out"};
  // Three clips make two junctions, and the single listed one serves both. It gives only a
  // duration, which wins over the option's "10f"; the transition and the eases still come from the
  // options.
  const EditList list = Read(
      R"({"clips": [{"file": "a.y4m"}, {"file": "b.y4m"}, {"file": "c.y4m"}],
          "junctions": [{"duration": "1s"}]})",
      options);
  EXPECT_EQ(list.transitions, (std::vector<std::string>{"Erase", "Erase"}));
  EXPECT_EQ(list.overlaps, (std::vector<std::string>{"1s", "1s"}));
  EXPECT_EQ(list.eases, (std::vector<std::string>{"in", "out"}));
  // What the options give is named as the option, which says it already.
  EXPECT_EQ(list.transitionNames, (std::vector<std::string>{"", ""}));
  // The second junction's duration is named junctions[0], the entry that really stands in the
  // file, not its own index.
  EXPECT_EQ(list.overlapNames[1], list_ + ": junctions[0].duration");

  // The next list has two clips and so one junction, which two eases would not match.
  options.eases.clear();
  const EditList bare =
      Read(R"({"clips": [{"file": "a.y4m"}, {"file": "b.y4m"}]})", options);
  EXPECT_EQ(bare.overlapNames, (std::vector<std::string>{"--overlap"}));
  EXPECT_EQ(bare.overlaps, (std::vector<std::string>{"10f"}));
}

TEST_F(EditListTest, RefusesAMalformedListAtItsPlace) {
  // Two valid clips without junctions, so a case built on them can fail only for what is added or
  // left out around them.
  const std::string two = R"("clips": [{"file": "a.y4m"}, {"file": "b.y4m"}])";
  const std::string named =
      R"("junctions": [{"transition": "Erase", "duration": 9}])";
  // Each case compares the whole message. Four clips have three junctions, so two entries are
  // neither one for all nor one each, and the message ends in (3). An entry in the list is named
  // from 0, as junctions[0], but a junction with no entry is counted from 1, as "junction 1".
  const struct {
    std::string json;
    std::string refusal;
  } cases[] = {
      {"{" + two + ", " + named + ", \"extra\": 1}",
       list_ + ": extra is not a key of an edit list (it takes \"clips\", "
               "\"junctions\")"},
      {R"({"clips": [{"file": "a.y4m", "start": 1}, {"file": "b.y4m"}]})",
       list_ + ": clips[0].start is not a key of a clip (it takes \"file\", \"in\", "
               "\"out\")"},
      {R"({"clips": [{"file": "a.y4m"}]})",
       list_ + " needs \"clips\": a list of at least two clips"},
      {R"({"clips": [{"file": "a.y4m"}, "b.y4m"]})",
       list_ + ": clips[1] must be an object (a clip)"},
      {R"({"clips": [{"file": "a.y4m"}, {"in": 2}]})",
       list_ + ": clips[1].file is missing"},
      {"{\"clips\": [{\"file\": \"a\\u0000.y4m\"}, {\"file\": \"b.y4m\"}]}",
       list_ + ": clips[0].file holds a NUL character, which no file name can"},
      {R"({"clips": [{"file": "a.y4m", "in": true}, {"file": "b.y4m"}]})",
       list_ + ": clips[0].in must be a string or a number"},
      {R"({"clips": [{"file": "a"}, {"file": "b"}, {"file": "c"}, {"file": "d"}],
           "junctions": [{}, {}]})",
       list_ +
           ": \"junctions\" needs one junction for all, or one per junction (3)"},
      {"{" + two + ", \"junctions\": [{\"transition\": \"Erase\"}]}",
       list_ + ": junctions[0] needs a \"transition\" and a \"duration\" (or give "
               "--transition and --overlap)"},
      {"{" + two + "}",
       list_ + ": junction 1 needs a \"transition\" and a \"duration\" (or give "
               "--transition and --overlap)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Refusal(c.json), c.refusal) << c.json;
  // A parse error is one line, whatever the parser says.
  const std::string broken = Refusal("{\"clips\": [");
  // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
  // parser's own words open.
  EXPECT_EQ(broken.rfind(list_ + " is not a JSON edit list: ", 0), 0u) << broken;
  EXPECT_EQ(broken.find('\n'), std::string::npos);
}

// No fixture is needed, as edl stays unset and the clips come from the options. Three clips give
// two junctions: the transitions come one for each, and the single overlap is repeated.
TEST(EditListOptions, TheCommandLineGivesOneValuePerJunction) {
  SpliceOptions options;
  options.clips = {"a.y4m", "b.png", "c.mp4"};
  options.transitions = {"Erase", "Push"};
  options.overlaps = {"1s"};
  const EditList list = EditListOf(options);
  EXPECT_EQ(list.transitions, (std::vector<std::string>{"Erase", "Push"}));
  EXPECT_EQ(list.overlaps, (std::vector<std::string>{"1s", "1s"}));
  EXPECT_EQ(list.offsets, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(list.eases, (std::vector<std::string>{"linear", "linear"}));
  EXPECT_EQ(list.ins, (std::vector<std::string>{"", "", ""}));
  // Offsets are named after their option even though none was given and their values are empty.
  EXPECT_EQ(list.offsetNames, (std::vector<std::string>{"--offset", "--offset"}));

  // Takes the options by value and needs no list file. Both returns must be std::string, because a
  // lambda's deduced return type has to be the same at each return.
  const auto refusal = [](SpliceOptions given) {
    try {
      EditListOf(given);
    } catch (const hosting::UsageError& error) {
      return std::string(error.what());
    }
    return std::string("(read)");
  };
  // Each refusal below starts from a copy of the accepted options and changes one thing, so that
  // change alone explains the message.
  SpliceOptions three = options;
  three.overlaps = {"1s", "2s", "3s"};
  EXPECT_EQ(refusal(three),
            "--overlap is given 3 times for 2 junctions: give it once for all, or "
            "once per junction");
  SpliceOptions one = options;
  one.clips = {"a.y4m"};
  EXPECT_EQ(refusal(one), "splice joins at least two clips (or give --edl FILE)");
  SpliceOptions bare = options;
  bare.overlaps.clear();
  EXPECT_EQ(refusal(bare), "splice needs --transition and --overlap");
  // The test never writes list.json, yet the expected message is about the conflict and not about
  // opening a file, so the conflict has to be found first.
  SpliceOptions both = options;
  both.edl = "list.json";
  EXPECT_EQ(
      refusal(both),
      "--edl gives the clips and offsets; give no clips or --offset beside it");
}

}  // namespace
}  // namespace erasefx::cli
