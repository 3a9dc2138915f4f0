// End-to-end tests of the erasefx command: each test runs the built program
// (no shell) on inputs generated in a fresh temporary folder and checks what
// it writes, prints and returns.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "frame/counts.h"
#include "tests/cli/command_runner.h"
#include "tests/support/plugin.h"

extern char** environ;

namespace erasefx::testing {
namespace {

namespace fs = std::filesystem;

// The records as a host sees them, for tests that follow the table.
std::vector<int32_t> AllIndices() {
  std::vector<int32_t> indices;
  for (int32_t i = 0; i < Plugin().getTransCount(); ++i) indices.push_back(i);
  return indices;
}

std::string RecordName(int32_t index) {
  std::string name;
  for (char16_t c : Record(index).name) {
    if (c == 0) break;
    name.push_back(static_cast<char>(c));
  }
  return name;
}

// --- list ----------------------------------------------------------------

// The traits of each transition, from the one list of them.
struct Traits {
  const char* identifier;
  bool rowOrderFree;
  bool parallelPacked;
  bool drawsRandom;
  const char* description;
};
const Traits kTraits[] = {
#define ERASEFX_TRANSITION(Symbol, file, name, identifier, rowOrderFree,        \
                           parallelPacked, drawsRandom, description, renderers) \
  {identifier, rowOrderFree, parallelPacked, drawsRandom, description},
#include "transitions/transitions.def"
#undef ERASEFX_TRANSITION
};

TEST_F(CommandTest, ListShowsEveryRecordWithItsRenderers) {
  const RunResult text = Run({"list"});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_NE(text.out.find("\"erase type\""), std::string::npos) << text.out;
  const RunResult json = Run({"list", "--json"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  for (int32_t i = 0; i < Plugin().getTransCount(); ++i) {
    const TransInfo& record = Record(i);
    std::string guid;
    for (char16_t c : record.guid) {
      if (c == 0) break;
      guid.push_back(static_cast<char>(c));
    }
    const auto yesNo = [](bool on) { return on ? "yes" : "no"; };
    // "  0  Erase  667A...  yes  yes": one line per record, in index order.
    std::ostringstream line;
    line << i << "  " << RecordName(i);
    EXPECT_NE(text.out.find(line.str()), std::string::npos) << line.str();
    const size_t at = text.out.find(guid);
    ASSERT_NE(at, std::string::npos) << guid;
    std::istringstream rest(text.out.substr(at + guid.size()));
    std::string planar, packed;
    rest >> planar >> packed;
    EXPECT_EQ(planar, yesNo(record.yuvEntry != nullptr)) << RecordName(i);
    EXPECT_EQ(packed, yesNo(record.rgbEntry != nullptr)) << RecordName(i);

    // The JSON entry carries the record and the transition's traits.
    const Traits* traits = nullptr;
    for (const Traits& t : kTraits)
      if (guid == t.identifier) traits = &t;
    ASSERT_NE(traits, nullptr) << guid;
    const auto boolean = [](bool on) { return on ? "true" : "false"; };
    std::ostringstream entry;
    entry << "{\"index\": " << i << ", \"name\": \"" << RecordName(i)
          << "\", \"identifier\": \"" << guid
          << "\", \"planar\": " << boolean(record.yuvEntry != nullptr)
          << ", \"packed\": " << boolean(record.rgbEntry != nullptr)
          << ", \"rowOrderFree\": " << boolean(traits->rowOrderFree)
          << ", \"parallelPacked\": " << boolean(traits->parallelPacked)
          << ", \"drawsRandom\": " << boolean(traits->drawsRandom)
          << ", \"description\": \"" << traits->description << "\"}";
    EXPECT_NE(json.out.find(entry.str()), std::string::npos) << entry.str();
  }
}

TEST_F(CommandTest, ListLoadsTheLibraryNamedByPlugin) {
  const RunResult result = Run({"list", "--plugin", PluginPath()});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out.rfind(PluginPath(), 0), 0u) << result.out;
}

// --- render --------------------------------------------------------------

// Erase's renderers draw "from" exactly at the start and "to" exactly at the
// end, planar on clips (byte for byte) and packed on pictures (pixel for
// pixel, alpha aside).
TEST_F(CommandTest, RenderEndsReproduceFromAndTo) {
  WriteClip(Path("a.y4m"), 33, 17, 1, 1);
  WriteClip(Path("b.y4m"), 33, 17, 1, 2);
  WritePng("a.png", NoisePicture(31, 19, 1));
  WritePng("b.png", NoisePicture(31, 19, 2));
  for (const char* at : {"0", "1"}) {
    const bool start = std::string(at) == "0";
    const RunResult planar = Run({"render", "Erase", "--from", Path("a.y4m"), "--to",
                                  Path("b.y4m"), "--at", at, "-o", Path("out.y4m")});
    ASSERT_EQ(planar.exitCode, 0) << planar.err;
    const Clip out = ReadClip(Path("out.y4m"));
    ASSERT_EQ(out.frames.size(), 1u);
    EXPECT_EQ(out.frames[0], ReadClip(Path(start ? "a.y4m" : "b.y4m")).frames[0])
        << "at " << at;

    const RunResult packed =
        Run({"render", "erase", "--format", "rgb", "--from", Path("a.png"), "--to",
             Path("b.png"), "--at", at, "-o", Path("out.png")});
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    EXPECT_TRUE(SamePixels(cv::imread(Path("out.png")),
                           cv::imread(Path(start ? "a.png" : "b.png"))))
        << "at " << at;
  }
}

// Known values of BT.601 limited range: black Y 16, white Y 235, pure red
// Y 82 U 90 V 240; grey has neutral chroma 128.
TEST_F(CommandTest, PlanarColourIsBt601LimitedRange) {
  struct Case {
    cv::Scalar bgr;
    int y, u, v;
  };
  const Case cases[] = {{{0, 0, 0}, 16, 128, 128},
                        {{255, 255, 255}, 235, 128, 128},
                        {{0, 0, 255}, 82, 90, 240}};
  for (const Case& c : cases) {
    WritePng("c.png", cv::Mat(5, 5, CV_8UC3, c.bgr));  // odd sizes on purpose
    const RunResult result = Run({"render", "Erase", "--from", Path("c.png"), "--to",
                                  Path("c.png"), "--at", "0", "-o", Path("c.y4m")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const Clip clip = ReadClip(Path("c.y4m"));
    ASSERT_EQ(clip.frames.size(), 1u);
    EXPECT_NE(clip.header.find("W5 H5"), std::string::npos) << clip.header;
    const std::string& frame = clip.frames[0];
    ASSERT_EQ(frame.size(), 25u + 2 * 9);
    for (size_t i = 0; i < frame.size(); ++i) {
      const int expected = i < 25 ? c.y : i < 34 ? c.u : c.v;
      ASSERT_EQ(static_cast<uint8_t>(frame[i]), expected) << "sample " << i;
    }
  }
}

// The sharpest 2 x 2 block, red, green / blue, white: its chroma is that of
// its average colour (grey), not its top-left pixel's (U 90, V 240).
TEST_F(CommandTest, PlanarChromaIsEachBlocksAverageColour) {
  cv::Mat block(2, 2, CV_8UC3);
  block.at<cv::Vec3b>(0, 0) = {0, 0, 255};
  block.at<cv::Vec3b>(0, 1) = {0, 255, 0};
  block.at<cv::Vec3b>(1, 0) = {255, 0, 0};
  block.at<cv::Vec3b>(1, 1) = {255, 255, 255};
  WritePng("block.png", block);
  const RunResult result =
      Run({"render", "Push", "--from", Path("block.png"), "--to", Path("block.png"),
           "--at", "0", "--renderer", "planar", "-o", Path("block.y4m")});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const Clip clip = ReadClip(Path("block.y4m"));
  ASSERT_EQ(clip.frames.size(), 1u);
  EXPECT_EQ(std::vector<uint8_t>(clip.frames[0].begin(), clip.frames[0].end()),
            (std::vector<uint8_t>{82, 145, 41, 235, 128, 128}));
}

TEST_F(CommandTest, TransitionIsFoundByLooseNameOrIndex) {
  WriteClip(Path("a.y4m"), 16, 8, 1, 1);
  WriteClip(Path("b.y4m"), 16, 8, 1, 2);
  std::string reference;
  for (const char* name : {"Erase", "ERASE", "0"}) {
    const RunResult result =
        Run({"render", name, "--from", Path("a.y4m"), "--to", Path("b.y4m"), "--at",
             "0.4", "-o", Path("out.y4m")});
    ASSERT_EQ(result.exitCode, 0) << name << ": " << result.err;
    const std::string bytes = ReadText(Path("out.y4m"));
    if (reference.empty()) reference = bytes;
    EXPECT_EQ(bytes, reference) << name;
  }
  // Case, blanks, underscores and hyphens aside, every door's spelling of a
  // name finds the record: menus, file stems, element names.
  const std::pair<const char*, std::vector<const char*>> spellings[] = {
      {"Linear Wipe", {"linear_wipe", "linear-wipe", "LinearWipe", "LINEAR WIPE"}},
      {"Roll_right_top", {"roll-right-top", "RollRightTop"}},
      {"MoveRect_1", {"move-rect-1", "moverect1"}}};
  for (const auto& [stored, others] : spellings) {
    const RunResult expected =
        Run({"render", stored, "--from", Path("a.y4m"), "--to", Path("b.y4m"),
             "--at", "0.4", "-o", Path("stored.y4m")});
    ASSERT_EQ(expected.exitCode, 0) << stored << ": " << expected.err;
    for (const char* spelling : others) {
      const RunResult result =
          Run({"render", spelling, "--from", Path("a.y4m"), "--to", Path("b.y4m"),
               "--at", "0.4", "-o", Path("spelt.y4m")});
      ASSERT_EQ(result.exitCode, 0) << spelling << ": " << result.err;
      EXPECT_EQ(ReadText(Path("spelt.y4m")), ReadText(Path("stored.y4m")))
          << spelling;
    }
  }
}

// --frames N: frame i of each clip, positions 0 to N - 1 of duration N - 1,
// so the first frame is "from"'s first and the last "to"'s last.
TEST_F(CommandTest, RenderFramesSpansTheWholeTransition) {
  WriteClip(Path("a.y4m"), 33, 17, 6, 1);
  WriteClip(Path("b.y4m"), 33, 17, 6, 2);
  const RunResult clip =
      Run({"render", "Erase", "--frames", "5", "--from", Path("a.y4m"), "--to",
           Path("b.y4m"), "-o", Path("out.y4m")});
  ASSERT_EQ(clip.exitCode, 0) << clip.err;
  const Clip out = ReadClip(Path("out.y4m"));
  ASSERT_EQ(out.frames.size(), 5u);
  EXPECT_EQ(out.frames.front(), ReadClip(Path("a.y4m")).frames[0]);
  EXPECT_EQ(out.frames.back(), ReadClip(Path("b.y4m")).frames[4]);
  EXPECT_NE(out.frames[2], out.frames.front());
  EXPECT_NE(out.frames[2], out.frames.back());

  const RunResult files =
      Run({"render", "Erase", "--format", "rgb", "--frames", "4", "--from",
           Path("a.y4m"), "--to", Path("b.y4m"), "-o", Path("f-%04d.png")});
  ASSERT_EQ(files.exitCode, 0) << files.err;
  for (const char* name : {"f-0000.png", "f-0001.png", "f-0002.png", "f-0003.png"}) {
    const cv::Mat frame = cv::imread(Path(name));
    EXPECT_EQ(frame.size(), cv::Size(33, 17)) << name;
  }
  EXPECT_FALSE(fs::exists(Path("f-0004.png")));
}

// The same command gives the same bytes for every transition and renderer,
// whatever the thread count: Wind and CrossZoom too, whose random draws
// depend on the thread that draws (48 x 24 is above the pixel count where
// packed CrossZoom spreads over worker threads).
TEST_F(CommandTest, OutputIsTheSameForAnyThreadCount) {
  WriteClip(Path("a.y4m"), 48, 24, 9, 1);
  WriteClip(Path("b.y4m"), 48, 24, 9, 2);
  int checked = 0;
  for (int32_t index : AllIndices()) {
    const std::string name = RecordName(index);
    for (const char* format : {"yuv", "rgb"}) {
      const bool planar = std::string(format) == "yuv";
      if (planar ? Record(index).yuvEntry == nullptr
                 : Record(index).rgbEntry == nullptr)
        continue;
      std::string reference;
      for (const char* threads : {"1", "3", "8", "8"}) {
        const RunResult result =
            Run({"render", std::to_string(index), "--format", format, "--threads",
                 threads, "--frames", "9", "--from", Path("a.y4m"), "--to",
                 Path("b.y4m"), "-o", Path("t.y4m")});
        ASSERT_EQ(result.exitCode, 0) << name << ": " << result.err;
        const std::string bytes = ReadText(Path("t.y4m"));
        if (reference.empty()) reference = bytes;
        EXPECT_EQ(bytes, reference)
            << name << " " << format << " with " << threads << " threads";
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
}

// Each frame of Wind and CrossZoom is drawn from a generator new for that
// frame, so a frame of `render --frames` is the frame `render --at` draws at
// its position, whichever frames came before it and whichever thread drew it.
TEST_F(CommandTest, RandomTransitionFramesMatchRenderAt) {
  const int width = 48, height = 24, frames = 5;
  WriteClip(Path("a.y4m"), width, height, frames, 1);
  WriteClip(Path("b.y4m"), width, height, frames, 2);
  for (const char* name : {"Wind", "CrossZoom"}) {
    for (const char* format : {"yuv", "rgb"}) {
      const RunResult all = Run({"render", name, "--format", format, "--frames",
                                 std::to_string(frames), "--from", Path("a.y4m"),
                                 "--to", Path("b.y4m"), "-o", Path("all.y4m")});
      ASSERT_EQ(all.exitCode, 0) << all.err;
      const Clip clip = ReadClip(Path("all.y4m"));
      ASSERT_EQ(clip.frames.size(), size_t(frames));
      for (int k = 1; k < frames - 1; ++k) {
        for (auto [file, seed] : {std::pair{"a1.y4m", 1}, std::pair{"b1.y4m", 2}}) {
          std::ofstream one(Path(file), std::ios::binary);
          one << "YUV4MPEG2 W" << width << " H" << height
              << " F25:1 Ip A1:1 C420jpeg\n"
              << "FRAME\n"
              << PatternFrame(width, height, k, seed);
        }
        const std::string at = std::to_string(double(k) / (frames - 1));
        const RunResult single =
            Run({"render", name, "--format", format, "--at", at, "--from",
                 Path("a1.y4m"), "--to", Path("b1.y4m"), "-o", Path("one.y4m")});
        ASSERT_EQ(single.exitCode, 0) << single.err;
        EXPECT_EQ(ReadClip(Path("one.y4m")).frames.at(0), clip.frames[k])
            << name << " " << format << " frame " << k;
      }
    }
  }
}

// --- splice --------------------------------------------------------------

TEST_F(CommandTest, SplicePassesUntouchedFramesThrough) {
  WriteClip(Path("a.y4m"), 33, 17, 7, 1);
  WriteClip(Path("b.y4m"), 33, 17, 5, 2);
  const Clip a = ReadClip(Path("a.y4m"));
  const Clip b = ReadClip(Path("b.y4m"));
  const RunResult result =
      Run({"splice", Path("a.y4m"), Path("b.y4m"), "--transition", "Erase",
           "--overlap", "3", "-o", Path("s.y4m")});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const Clip out = ReadClip(Path("s.y4m"));
  ASSERT_EQ(out.frames.size(), 7u + 5u - 3u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out.frames[i], a.frames[i]) << "frame " << i;
  for (int i = 7; i < 9; ++i)
    EXPECT_EQ(out.frames[i], b.frames[i - 4]) << "frame " << i;
  // The transition runs from A's last three frames to B's first three: Erase
  // starts on "from" and ends on "to" exactly.
  EXPECT_EQ(out.frames[4], a.frames[4]);
  EXPECT_EQ(out.frames[6], b.frames[2]);
  EXPECT_NE(out.frames[5], a.frames[5]);

  // The same edit in a pipe: A on standard input, the result on standard output.
  RunSetup pipe;
  pipe.stdinPath = Path("a.y4m");
  const RunResult piped = Run({"splice", "-", Path("b.y4m"), "--transition", "erase",
                               "--overlap", "3", "--quiet", "-o", "-"},
                              pipe);
  ASSERT_EQ(piped.exitCode, 0) << piped.err;
  EXPECT_EQ(piped.out, ReadText(Path("s.y4m")));
}

// --- demo ----------------------------------------------------------------

TEST_F(CommandTest, DemoWritesADecodableContactSheet) {
  RunSetup inFolder;
  inFolder.cwd = dir_;
  const RunResult result = Run({"demo"}, inFolder);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("erasefx-demo.png"), std::string::npos) << result.out;
  const cv::Mat sheet = cv::imread(Path("erasefx-demo.png"));
  ASSERT_FALSE(sheet.empty());
  // A label column of 150, two blocks of five 192 x 108 cells 4 apart with 12
  // between the blocks, a 44-row header and one row per record.
  EXPECT_EQ(sheet.cols, 150 + 2 * 5 * (192 + 4) + 12);
  EXPECT_EQ(sheet.rows, 44 + Plugin().getTransCount() * (108 + 4));

  // A second sheet is the same, Wind's and CrossZoom's random rows too.
  const RunResult named = Run({"demo", "-o", Path("sheet.png")});
  ASSERT_EQ(named.exitCode, 0) << named.err;
  EXPECT_TRUE(SamePixels(cv::imread(Path("sheet.png")), sheet));
}

// The two pictures as files, for hosts that take files (OBS's image
// sources): the size asked, the same every run, a size that is none refused.
TEST_F(CommandTest, DemoPicturesAreWrittenAtTheSizeAskedAndTheSameEveryRun) {
  const RunResult result = Run({"demo", "--pictures", dir_, "--size", "321x123"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const cv::Mat from = cv::imread(Path("from.png")), to = cv::imread(Path("to.png"));
  ASSERT_EQ(from.size(), cv::Size(321, 123));
  ASSERT_EQ(to.size(), cv::Size(321, 123));
  EXPECT_FALSE(SamePixels(from, to));
  ASSERT_EQ(Run({"demo", "--pictures", dir_, "--size", "321x123"}).exitCode, 0);
  EXPECT_TRUE(SamePixels(cv::imread(Path("from.png")), from));
  EXPECT_TRUE(SamePixels(cv::imread(Path("to.png")), to));
  for (const char* size : {"321", "0x10", "10x-1", "12x12x", "20000x10"}) {
    const RunResult bad = Run({"demo", "--pictures", dir_, "--size", size});
    EXPECT_EQ(bad.exitCode, 2) << size;
    EXPECT_NE(bad.err.find("--size needs WIDTHxHEIGHT"), std::string::npos)
        << bad.err;
  }
}

// --- bad input -----------------------------------------------------------

struct BadInput {
  const char* name;
  std::vector<std::string>
      args;  // "@x" is the file x of the fixture, "OUT" the output
  const char* message;
  int exitCode;
  bool withoutFfmpeg = false;
};

void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

class BadInputTest : public CommandTest,
                     public ::testing::WithParamInterface<BadInput> {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    WriteClip(Path("a.y4m"), 32, 18, 7, 1);
    WriteClip(Path("b.y4m"), 32, 18, 5, 2);
    WriteClip(Path("small.y4m"), 16, 8, 5, 3);
    WriteClip(Path("short.y4m"), 32, 18, 2, 4);
    WriteClip(Path("c422.y4m"), 32, 18, 2, 5, "422");
    {
      // Frame 1 of 3 ends early: frame 0 is drawn before the fault shows.
      WriteClip(Path("cut.y4m"), 32, 18, 2, 6);
      fs::resize_file(Path("cut.y4m"), fs::file_size(Path("cut.y4m")) - 10);
    }
    WritePng("a.png", NoisePicture(32, 18, 1));
    WritePng("b.png", NoisePicture(32, 18, 2));
    std::ofstream(Path("garbage.png")) << "this is not a picture\n";
    fs::create_directory(Path("out"));
  }

  std::vector<std::string> Expand(const std::vector<std::string>& args,
                                  const std::string& out) {
    std::vector<std::string> expanded;
    for (const std::string& arg : args) {
      if (arg == "OUT") expanded.push_back(out);
      else if (arg.rfind("@", 0) == 0) expanded.push_back(Path(arg.substr(1)));
      else expanded.push_back(arg);
    }
    return expanded;
  }
};

TEST_P(BadInputTest, FailsWithOneLineAndLeavesNoOutput) {
  const BadInput& c = GetParam();
  std::string extension = ".y4m";
  for (size_t i = 0; i + 1 < c.args.size(); ++i)
    if (c.args[i] == "-o") extension = c.args[i + 1].substr(3);
  RunSetup setup;
  if (c.withoutFfmpeg) setup.path = "/nonexistent";
  // Once with no output yet, once over an existing output that must survive.
  for (bool existing : {false, true}) {
    const std::string out = Path("out/result" + extension);
    if (existing) std::ofstream(out) << "keep";
    std::vector<std::string> args;
    for (const std::string& arg : c.args)
      args.push_back(arg.rfind("OUT", 0) == 0 ? "OUT" : arg);
    const RunResult result = Run(Expand(args, out), setup);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(result.err.rfind("erasefx: ", 0), 0u) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1)
        << result.err;
    if (existing) {
      EXPECT_EQ(ReadText(out), "keep");
      EXPECT_EQ(FolderEntries(Path("out")),
                std::vector<std::string>{"result" + extension});
      fs::remove(out);
    } else {
      EXPECT_TRUE(FolderEntries(Path("out")).empty())
          << FolderEntries(Path("out")).front();
    }
  }
}

const BadInput kBadInputs[] = {
    {"MissingFile",
     RenderArgs("Erase", "@missing.png", "@b.png", "OUT.png", {"--at", "0.5"}),
     "cannot read", 1},
    {"NotAPicture",
     RenderArgs("Erase", "@garbage.png", "@b.png", "OUT.png", {"--at", "0.5"}),
     "cannot read", 1},
    {"UnknownTransition", RenderArgs("Nope", "@a.y4m", "@b.y4m", "OUT.y4m"),
     "unknown transition", 2},
    {"DifferentSizes", RenderArgs("Erase", "@a.y4m", "@small.y4m", "OUT.y4m"),
     "differ in size", 1},
    {"StillAndClipOfDifferentSizes",
     RenderArgs("Erase", "@small.y4m", "@a.png", "OUT.y4m"), "differ in size", 1},
    // With ffmpeg such a clip is converted instead.
    {"ChromaNot420WithoutFfmpeg",
     RenderArgs("Erase", "@c422.y4m", "@a.y4m", "OUT.y4m"), "4:2:0", 1, true},
    {"TruncatedFrame", RenderArgs("Erase", "@cut.y4m", "@a.y4m", "OUT.y4m"),
     "truncated frame 1", 1},
    {"ClipShorterThanFrames", RenderArgs("Erase", "@a.y4m", "@short.y4m", "OUT.y4m"),
     "3 are needed", 1},
    {"OneFrame",
     RenderArgs("Erase", "@a.y4m", "@b.y4m", "OUT.y4m", {"--frames", "1"}),
     "--frames", 2},
    {"ManyFramesIntoOnePicture", RenderArgs("Erase", "@a.y4m", "@b.y4m", "OUT.png"),
     "pattern", 2},
    {"BadPattern", RenderArgs("Erase", "@a.y4m", "@b.y4m", "OUT%s.png"), "%d", 2},
    {"BothAtAndFrames",
     RenderArgs("Erase", "@a.y4m", "@b.y4m", "OUT.y4m",
                {"--frames", "3", "--at", "1"}),
     "excludes", 2},
    {"UnknownOption",
     RenderArgs("Erase", "@a.y4m", "@b.y4m", "OUT.y4m",
                {"--frames", "3", "--speed"}),
     "--speed", 2},
    {"UnknownFormat",
     RenderArgs("Erase", "@a.y4m", "@b.y4m", "OUT.y4m",
                {"--frames", "3", "--format", "hsv"}),
     "hsv", 2},
    {"UnknownRenderer",
     RenderArgs("Erase", "@a.y4m", "@b.y4m", "OUT.y4m",
                {"--frames", "3", "--renderer", "rgb"}),
     "unknown renderer \"rgb\" (one of planar, packed)", 2},
    {"RendererAndFormatTogether",
     RenderArgs("Erase", "@a.y4m", "@b.y4m", "OUT.y4m",
                {"--frames", "3", "--renderer", "packed", "--format", "rgb"}),
     "excludes", 2},
    {"MissingPlugin",
     RenderArgs("Erase", "@a.y4m", "@b.y4m", "OUT.y4m",
                {"--frames", "3", "--plugin", "/nonexistent/lib.so"}),
     "cannot load", 1},
    {"FirstClipShorterThanOverlap",
     {"splice", "@short.y4m", "@b.y4m", "--transition", "Erase", "--overlap", "3",
      "-o", "OUT.y4m"},
     "fewer than the overlap",
     1},
    {"SecondClipShorterThanOverlap",
     {"splice", "@a.y4m", "@short.y4m", "--transition", "Erase", "--overlap", "3",
      "-o", "OUT.y4m"},
     "fewer than the overlap",
     1},
    {"CrfBeyondTheEncoder",
     {"splice", "@a.y4m", "@b.y4m", "--transition", "Erase", "--overlap", "3",
      "--crf", "99", "-o", "OUT.mp4"},
     "beyond libx264's 0 to 51",
     2},
    {"CrfNotANumber",
     {"splice", "@a.y4m", "@b.y4m", "--transition", "Erase", "--overlap", "3",
      "--crf", "abc", "-o", "OUT.mp4"},
     "--crf needs a quality number",
     2},
    {"OutputArgumentThatCutsTheStreams",
     {"splice", "@a.y4m", "@b.y4m", "--transition", "Erase", "--overlap", "3",
      "--ffmpeg-output-args", "-t 2", "-o", "OUT.mp4"},
     "-t would change the streams",
     2},
    {"OptionGivenNeitherOnceNorPerJunction",
     {"splice", "@a.y4m", "@b.y4m", "@a.y4m", "--transition", "Erase", "--overlap",
      "2", "--overlap", "3", "--overlap", "2", "-o", "OUT.y4m"},
     "given 3 times for 2 junctions",
     2},
    {"MiddleClipShorterThanItsTransitions",
     {"splice", "@a.y4m", "@b.y4m", "@a.y4m", "--transition", "Erase", "--overlap",
      "3", "--overlap", "3", "-o", "OUT.y4m"},
     "its two transitions need 6",
     1},
    {"OffsetInsideTheTransitionBefore",
     {"splice", "@a.y4m", "@b.y4m", "@a.y4m", "--transition", "Erase", "--overlap",
      "3", "--offset", "1f", "-o", "OUT.y4m"},
     "inside the one before it",
     2},
    {"EditListNotJson",
     {"splice", "--edl", "@garbage.png", "--transition", "Erase", "--overlap", "3",
      "-o", "OUT.y4m"},
     "is not a JSON edit list",
     2},
    {"OverlapNotADuration",
     {"splice", "@a.y4m", "@b.y4m", "--transition", "Erase", "--overlap", "1min",
      "-o", "OUT.y4m"},
     "--overlap needs seconds (1.5s) or frames (45f)",
     2},
    {"SpliceTruncatedClip",
     {"splice", "@a.y4m", "@cut.y4m", "--transition", "Erase", "--overlap", "2",
      "-o", "OUT.y4m"},
     "truncated frame",
     1},
    {"FfmpegMissing", RenderArgs("Erase", "@a.y4m", "@b.y4m", "OUT.mkv"), "ffmpeg",
     1, true},
    {"NoThreads",
     RenderArgs("Erase", "@a.y4m", "@b.y4m", "OUT.y4m",
                {"--frames", "3", "--threads", "0"}),
     "must be a whole number from 1 to 1024", 2},
    {"AtAboveOne",
     RenderArgs("Erase", "@a.png", "@b.png", "OUT.png", {"--at", "1.5"}),
     "--at must be a fraction from 0 to 1, not 1.5", 2},
    {"AtBelowZero",
     RenderArgs("Erase", "@a.png", "@b.png", "OUT.png", {"--at", "-0.1"}),
     "from 0 to 1", 2},
    {"UnknownEase",
     RenderArgs("Erase", "@a.y4m", "@b.y4m", "OUT.y4m",
                {"--frames", "3", "--ease", "bounce"}),
     "in-out-sine", 2},
    {"SpliceIntoOnePicture",
     {"splice", "@a.y4m", "@b.y4m", "--transition", "Erase", "--overlap", "3", "-o",
      "OUT.png"},
     "pattern",
     2},
    {"OffsetLeavesTooFewFrames",
     {"splice", "@a.y4m", "@b.y4m", "--transition", "Erase", "--overlap", "3",
      "--offset", "5f", "-o", "OUT.y4m"},
     "frame 5 of",
     2},
    {"OffsetNotANumber",
     {"splice", "@a.y4m", "@b.y4m", "--transition", "Erase", "--overlap", "3",
      "--offset", "soon", "-o", "OUT.y4m"},
     "--offset",
     2},
    {"EncoderOptionsForY4m",
     {"splice", "@a.y4m", "@b.y4m", "--transition", "Erase", "--overlap", "3",
      "--crf", "20", "-o", "OUT.y4m"},
     "not encoded by ffmpeg",
     2},
};

INSTANTIATE_TEST_SUITE_P(Command, BadInputTest, ::testing::ValuesIn(kBadInputs),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

// A record without the renderer asked for is refused, not called: the stub
// library's "Packed only" has no planar renderer, "Planar only" no packed one.
TEST_F(CommandTest, MissingRendererIsRefused) {
  WriteClip(Path("a.y4m"), 16, 8, 2, 1);
  const struct {
    const char* transition;
    const char* renderer;
    const char* message;
  } cases[] = {
      {"Packed only", "planar", "has no planar renderer"},
      {"Planar only", "packed", "has no packed renderer"},
  };
  for (const auto& c : cases) {
    const RunResult result =
        Run(RenderArgs(c.transition, Path("a.y4m"), Path("a.y4m"), Path("o.y4m"),
                       {"--frames", "2", "--renderer", c.renderer, "--plugin",
                        ERASEFX_STUB_LIBRARY_PATH}));
    EXPECT_EQ(result.exitCode, 1) << c.transition;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(Path("o.y4m"))) << c.transition;
  }
  // The record that has the renderer draws with it: the "to" clip.
  const RunResult drawn =
      Run(RenderArgs("Planar only", Path("a.y4m"), Path("a.y4m"), Path("o.y4m"),
                     {"--frames", "2", "--plugin", ERASEFX_STUB_LIBRARY_PATH}));
  EXPECT_EQ(drawn.exitCode, 0) << drawn.err;
  EXPECT_EQ(ReadText(Path("o.y4m")), ReadText(Path("a.y4m")));
}

// --- other containers through ffmpeg --------------------------------------

// The sound of a file as mono 16-bit samples at 8000 Hz.
std::vector<int16_t> DecodedSound(const std::string& path) {
  std::string raw;
  RunTool({"ffmpeg", "-v", "error", "-i", path, "-vn", "-ac", "1", "-ar", "8000",
           "-f", "s16le", "-"},
          &raw);
  std::vector<int16_t> samples(raw.size() / 2);
  std::memcpy(samples.data(), raw.data(), samples.size() * 2);
  return samples;
}

double Loudness(const std::vector<int16_t>& samples, double fromSeconds,
                double toSeconds) {
  const size_t from = static_cast<size_t>(TruncToInt32(fromSeconds * 8000));
  const size_t to = static_cast<size_t>(TruncToInt32(toSeconds * 8000));
  double sum = 0;
  for (size_t i = from; i < to && i < samples.size(); ++i)
    sum += std::abs(samples[i]);
  return to > from ? sum / static_cast<double>(to - from) : 0;
}

TEST_F(CommandTest, ContainersGoThroughFfmpeg) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  WriteClip(Path("a.y4m"), 64, 36, 4, 1);
  WriteClip(Path("b.y4m"), 64, 36, 4, 2);
  const RunResult encoded = Run(RenderArgs("Erase", Path("a.y4m"), Path("b.y4m"),
                                           Path("x.mkv"), {"--frames", "4"}));
  ASSERT_EQ(encoded.exitCode, 0) << encoded.err;
  ASSERT_TRUE(fs::exists(Path("x.mkv")));

  const RunResult decoded = Run(RenderArgs("Erase", Path("x.mkv"), Path("b.y4m"),
                                           Path("back.y4m"), {"--frames", "4"}));
  ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
  const Clip back = ReadClip(Path("back.y4m"));
  EXPECT_EQ(back.frames.size(), 4u);
  EXPECT_NE(back.header.find("W64 H36"), std::string::npos) << back.header;

  const RunResult spliced =
      Run({"splice", Path("x.mkv"), Path("b.y4m"), "--transition", "Erase",
           "--overlap", "2", "-o", Path("s.y4m")});
  ASSERT_EQ(spliced.exitCode, 0) << spliced.err;
  EXPECT_EQ(ReadClip(Path("s.y4m")).frames.size(), 4u + 4u - 2u);
}

// --- list --long -------------------------------------------------------

// Each record is followed by its sentence and how its renderers differ,
// as the one list of transitions words them; JSON carries the same.
TEST_F(CommandTest, ListLongDescribesEachTransition) {
  struct Notes {
    const char* name;
    const char* description;
    const char* renderers;
  };
  const Notes notes[] = {
#define ERASEFX_TRANSITION(Symbol, file, name, identifier, rowOrderFree,        \
                           parallelPacked, drawsRandom, description, renderers) \
  {name, description, renderers},
#include "transitions/transitions.def"
#undef ERASEFX_TRANSITION
  };
  const RunResult text = Run({"list", "--long"});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  const RunResult json = Run({"list", "--long", "--json"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  size_t previous = 0;
  for (const Notes& n : notes) {
    const size_t line = text.out.find("  " + std::string(n.name) + " ");
    ASSERT_NE(line, std::string::npos) << n.name;
    EXPECT_GT(line, previous) << n.name << " is out of table order";
    previous = line;
    const size_t description = text.out.find(n.description, line);
    const size_t renderers = text.out.find(n.renderers, line);
    EXPECT_LT(description, text.out.find('\n', text.out.find('\n', line) + 1))
        << n.name;
    EXPECT_NE(renderers, std::string::npos) << n.name;
    EXPECT_NE(json.out.find("\"description\": \"" + std::string(n.description) +
                            "\""),
              std::string::npos)
        << n.name;
  }
  EXPECT_EQ(Run({"list"}).out.find(notes[0].description), std::string::npos)
      << "plain list stays short";
}

// --- easing ------------------------------------------------------------

// On still inputs the frames differ only by position: in-quad's middle
// frame of 5 (t = 0.5, eased 0.25) is linear's second frame (t = 0.25), and
// out-quad's second frame (t = 0.25, eased 0.4375) lies between linear's.
TEST_F(CommandTest, EaseRemapsTheFramesProgress) {
  WritePng("a.png", NoisePicture(40, 24, 1));
  WritePng("b.png", NoisePicture(40, 24, 2));
  std::map<std::string, Clip> clips;
  for (const char* ease : {"linear", "in-quad", "out-quad"}) {
    const RunResult result =
        Run(RenderArgs("Linear Wipe", Path("a.png"), Path("b.png"),
                       Path(std::string(ease) + ".y4m"),
                       {"--frames", "5", "--ease", ease}));
    ASSERT_EQ(result.exitCode, 0) << ease << ": " << result.err;
    clips[ease] = ReadClip(Path(std::string(ease) + ".y4m"));
    ASSERT_EQ(clips[ease].frames.size(), 5u) << ease;
  }
  for (const char* ease : {"in-quad", "out-quad"}) {
    EXPECT_EQ(clips[ease].frames.front(), clips["linear"].frames.front()) << ease;
    EXPECT_EQ(clips[ease].frames.back(), clips["linear"].frames.back()) << ease;
  }
  EXPECT_EQ(clips["in-quad"].frames[2], clips["linear"].frames[1]);
  EXPECT_NE(clips["out-quad"].frames[1], clips["linear"].frames[1]);
  EXPECT_NE(clips["out-quad"].frames[1], clips["linear"].frames[2]);

  // splice takes the same curve.
  WriteClip(Path("a.y4m"), 40, 24, 6, 1);
  WriteClip(Path("b.y4m"), 40, 24, 6, 2);
  const RunResult linear =
      Run({"splice", Path("a.y4m"), Path("b.y4m"), "--transition", "Erase",
           "--overlap", "5", "-o", Path("l.y4m")});
  const RunResult eased =
      Run({"splice", Path("a.y4m"), Path("b.y4m"), "--transition", "Erase",
           "--overlap", "5", "--ease", "in-out-cubic", "-o", Path("e.y4m")});
  ASSERT_EQ(linear.exitCode, 0) << linear.err;
  ASSERT_EQ(eased.exitCode, 0) << eased.err;
  const Clip l = ReadClip(Path("l.y4m")), e = ReadClip(Path("e.y4m"));
  ASSERT_EQ(e.frames.size(), 7u);
  EXPECT_EQ(e.frames[1], l.frames[1]);  // the transition's ends stay
  EXPECT_EQ(e.frames[5], l.frames[5]);
  EXPECT_NE(e.frames[2], l.frames[2]);
}

// --- the transition's start --------------------------------------------

// --offset starts the transition inside A: A's frames before it pass
// untouched, the transition runs from A's frames at the offset to B's
// first ones, and A's frames after it are not shown. Frames and seconds
// (at 25 fps) name the same place.
TEST_F(CommandTest, OffsetStartsTheTransitionInsideA) {
  WriteClip(Path("a.y4m"), 32, 18, 10, 1);
  WriteClip(Path("b.y4m"), 32, 18, 6, 2);
  const Clip a = ReadClip(Path("a.y4m")), b = ReadClip(Path("b.y4m"));
  std::string reference;
  for (const char* offset : {"4f", "0.16", "0.16s"}) {
    const RunResult result =
        Run({"splice", Path("a.y4m"), Path("b.y4m"), "--transition", "Erase",
             "--overlap", "3", "--offset", offset, "-o", Path("s.y4m")});
    ASSERT_EQ(result.exitCode, 0) << offset << ": " << result.err;
    const Clip out = ReadClip(Path("s.y4m"));
    ASSERT_EQ(out.frames.size(), 4u + 6u) << offset;
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(out.frames[i], a.frames[i]) << offset << " frame " << i;
    EXPECT_NE(out.frames[5], a.frames[5]) << offset;
    for (int i = 6; i < 10; ++i)
      EXPECT_EQ(out.frames[i], b.frames[i - 4]) << offset << " frame " << i;
    if (reference.empty()) reference = ReadText(Path("s.y4m"));
    EXPECT_EQ(ReadText(Path("s.y4m")), reference) << offset;
  }
  // The offset that leaves exactly the overlap is the last one allowed.
  const RunResult last =
      Run({"splice", Path("a.y4m"), Path("b.y4m"), "--transition", "Erase",
           "--overlap", "3", "--offset", "7f", "-o", Path("last.y4m")});
  ASSERT_EQ(last.exitCode, 0) << last.err;
  const RunResult beyond =
      Run({"splice", Path("a.y4m"), Path("b.y4m"), "--transition", "Erase",
           "--overlap", "3", "--offset", "8f", "-o", Path("beyond.y4m")});
  EXPECT_EQ(beyond.exitCode, 2);
  for (const char* number : {"frame 8", "needs 11 frames", "overlap of 3", "has 10"})
    EXPECT_NE(beyond.err.find(number), std::string::npos) << beyond.err;
  EXPECT_FALSE(fs::exists(Path("beyond.y4m")));
}

// Seconds become the first frame at or after the time (at 25 fps 0.15 s is
// frame 4 and 0.1 s three frames), a bare --overlap is frames and a bare
// --offset seconds: the output's length shows where the transition fell.
TEST_F(CommandTest, DurationsInSecondsOrFrames) {
  WriteClip(Path("a.y4m"), 32, 18, 10, 1);
  WriteClip(Path("b.y4m"), 32, 18, 6, 2);
  struct Case {
    std::vector<std::string> options;
    size_t frames;
  };
  const Case cases[] = {
      {{"--overlap", "3"}, 10 + 6 - 3},
      {{"--overlap", "3f"}, 10 + 6 - 3},
      {{"--overlap", "0.1s"}, 10 + 6 - 3},
      {{"--overlap", "0.12s"}, 10 + 6 - 3},
      {{"--overlap", "0.16s"}, 10 + 6 - 4},
      {{"--overlap", "2", "--offset", "0.15"}, 4 + 6},
      {{"--overlap", "2", "--offset", "0.16s"}, 4 + 6},
      {{"--overlap", "2", "--offset", "5f"}, 5 + 6},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"splice",       Path("a.y4m"), Path("b.y4m"),
                                  "--transition", "Erase",       "-o",
                                  Path("s.y4m")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunResult result = Run(args);
    ASSERT_EQ(result.exitCode, 0) << c.options[1] << ": " << result.err;
    EXPECT_EQ(ReadClip(Path("s.y4m")).frames.size(), c.frames) << c.options.back();
  }
}

// --- outputs that would destroy an input --------------------------------

TEST_F(CommandTest, OutputThatIsAnInputIsRefused) {
  WriteClip(Path("a.y4m"), 16, 8, 4, 1);
  WriteClip(Path("b.y4m"), 16, 8, 4, 2);
  fs::create_directory(Path("sub"));
  fs::create_symlink(Path("a.y4m"), Path("soft.y4m"));
  fs::create_hard_link(Path("b.y4m"), Path("hard.y4m"));
  const std::string a = ReadText(Path("a.y4m")), b = ReadText(Path("b.y4m"));
  for (const std::string& out :
       {Path("a.y4m"), Path("sub/../a.y4m"), Path("soft.y4m"), Path("hard.y4m")}) {
    const RunResult splice =
        Run({"splice", Path("a.y4m"), Path("b.y4m"), "--transition", "Erase",
             "--overlap", "2", "-o", out});
    EXPECT_EQ(splice.exitCode, 2) << out;
    EXPECT_NE(splice.err.find("is the input"), std::string::npos) << splice.err;
    const RunResult render =
        Run(RenderArgs("Erase", Path("a.y4m"), Path("b.y4m"), out));
    EXPECT_EQ(render.exitCode, 2) << out;
  }
  EXPECT_EQ(ReadText(Path("a.y4m")), a);
  EXPECT_EQ(ReadText(Path("b.y4m")), b);
  EXPECT_EQ(FolderEntries(dir_),
            (std::vector<std::string>{"a.y4m", "b.y4m", "hard.y4m", "soft.y4m",
                                      "sub"}));
}

// --- interrupted runs -----------------------------------------------------

// Every process whose command line names `text`.
std::vector<pid_t> ProcessesNaming(const std::string& text) {
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string cmdline = ReadText(entry.path().string() + "/cmdline");
    std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
    if (cmdline.find(text) != std::string::npos) found.push_back(std::stoi(name));
  }
  return found;
}

bool WaitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// A splice to mp4 reads A from a pipe the test holds open, with B decoded
// and the output encoded by ffmpeg children; each signal mid-run removes the
// temporary output, stops both children and exits 128 + the signal.
TEST_F(CommandTest, SignalMidRunLeavesNothingBehind) {
  if (!HaveFfmpegTools()) GTEST_SKIP() << "ffmpeg is not installed";
  WriteClip(Path("a.y4m"), 160, 120, 8, 1);
  // More than a (widened) pipe holds, so B's decoder is still running.
  WriteClip(Path("b.y4m"), 160, 120, 60, 2);
  ASSERT_EQ(RunTool({"ffmpeg", "-v", "error", "-i", Path("b.y4m"), "-c:v", "ffv1",
                     Path("b.mkv")}),
            0);
  const std::string a = ReadText(Path("a.y4m"));
  struct Case {
    int signal;
    int exitCode;
  };
  for (const Case c : {Case{SIGINT, 130}, Case{SIGTERM, 143}, Case{SIGHUP, 129}}) {
    const std::string folder = Path("out" + std::to_string(c.signal));
    fs::create_directory(folder);
    const std::string fifo = Path("pipe" + std::to_string(c.signal));
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    RunSetup setup;
    setup.stdinPath = fifo;
    std::thread feeder;
    std::optional<RunResult> result;
    std::thread runner([&] {
      result = Run({"splice", "-", Path("b.mkv"), "--transition", "Erase",
                    "--overlap", "2", "-o", folder + "/s.mp4"},
                   setup);
    });
    // Half of A, then the pipe stays open: the run waits mid-clip.
    const int writer = open(fifo.c_str(), O_WRONLY);
    // Whatever fails below, the run ends and its thread is joined.
    struct Ending {
      std::thread& runner;
      int writer;
      ~Ending() {
        if (writer >= 0) close(writer);
        if (runner.joinable()) runner.join();
      }
    } ending{runner, writer};
    ASSERT_GE(writer, 0);
    const size_t half = a.size() / 2;
    ASSERT_EQ(write(writer, a.data(), half), static_cast<ssize_t>(half));
    ASSERT_TRUE(WaitFor([&] {
      return !FolderEntries(folder).empty() && ProcessesNaming(folder).size() >= 2;
    })) << "the output's encoder did not start";
    ASSERT_TRUE(WaitFor([&] { return ProcessesNaming(Path("b.mkv")).size() >= 2; }));
    std::vector<pid_t> command = ProcessesNaming("splice - " + Path("b.mkv"));
    ASSERT_EQ(command.size(), 1u);
    kill(command[0], c.signal);
    runner.join();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->exitCode, c.exitCode) << result->err;
    EXPECT_NE(result->err.find("interrupted"), std::string::npos) << result->err;
    EXPECT_TRUE(FolderEntries(folder).empty()) << FolderEntries(folder).front();
    EXPECT_TRUE(ProcessesNaming(Path("b.mkv")).empty()) << "a decoder survived";
    EXPECT_TRUE(ProcessesNaming(folder).empty()) << "an encoder survived";
  }
}

// --- sound ---------------------------------------------------------------

// A's sound to the transition, B's after it, in step with the video; a clip
// without sound gets silence for its part; --no-audio writes none.
TEST_F(CommandTest, SpliceCarriesTheSoundInStep) {
  if (!HaveFfmpegTools()) GTEST_SKIP() << "ffmpeg is not installed";
  MakeClip(Path("a.mp4"), "64x48", "25", 2, 440,
           {"-c:a", "aac", "-pix_fmt", "yuv420p"});
  MakeClip(Path("b.mp4"), "64x48", "25", 2, 0, {"-pix_fmt", "yuv420p"});  // no sound
  // Transition at frame 20 (0.8 s) over 10 frames (0.4 s): A is heard to
  // 1.2 s, faded out by then, and B's silence follows for its 40 frames.
  const RunResult result =
      Run({"splice", Path("a.mp4"), Path("b.mp4"), "--transition", "Push",
           "--overlap", "10", "--offset", "0.8", "-o", Path("s.mp4")});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "") << "no chatter without -v";
  EXPECT_EQ(CountedFrames(Path("s.mp4")), 20 + 50);
  const double video =
      std::atof(StreamField(Path("s.mp4"), "v:0", "duration").c_str());
  const double sound =
      std::atof(StreamField(Path("s.mp4"), "a:0", "duration").c_str());
  EXPECT_NEAR(sound, video, 0.06);
  const std::vector<int16_t> samples = DecodedSound(Path("s.mp4"));
  EXPECT_GT(Loudness(samples, 0.1, 0.7), 1000);                         // A's tone
  EXPECT_LT(Loudness(samples, 0.8, 1.2), Loudness(samples, 0.1, 0.7));  // fading
  EXPECT_LT(Loudness(samples, 1.3, 2.7), 20);  // B's silence

  // (-v lets ffmpeg's own messages through.)
  const RunResult silent =
      Run({"splice", Path("a.mp4"), Path("b.mp4"), "--transition", "Push",
           "--overlap", "10", "--no-audio", "-v", "-o", Path("n.mp4")});
  ASSERT_EQ(silent.exitCode, 0) << silent.err;
  EXPECT_NE(silent.err.find("ffmpeg version"), std::string::npos) << silent.err;
  EXPECT_EQ(StreamField(Path("n.mp4"), "a:0", "codec_type"), "");
  EXPECT_EQ(CountedFrames(Path("n.mp4")), 40 + 50);

  // y4m carries no sound: said, not silently dropped.
  const RunResult y4m = Run({"splice", Path("a.mp4"), Path("b.mp4"), "--transition",
                             "Push", "--overlap", "10", "-o", Path("s.y4m")});
  ASSERT_EQ(y4m.exitCode, 0) << y4m.err;
  EXPECT_NE(y4m.err.find("sound is not written"), std::string::npos) << y4m.err;
}

// --- mismatched inputs ----------------------------------------------------

struct Mismatch {
  const char* name;
  std::vector<std::string> firstOptions;   // ffmpeg output options of A (mkv)
  std::vector<std::string> secondOptions;  // of B
  std::vector<const char*> refusal;        // all in the message without the option
  const char* option;                      // the option that converts
};

void PrintTo(const Mismatch& c, std::ostream* os) { *os << c.name; }

class MismatchTest : public CommandTest,
                     public ::testing::WithParamInterface<Mismatch> {};

// Refused with both values and the converting option named; with the
// option, converted and said, and the output follows A.
TEST_P(MismatchTest, IsRefusedOrConvertedAndSaid) {
  if (!HaveFfmpegTools()) GTEST_SKIP() << "ffmpeg is not installed";
  const Mismatch& c = GetParam();
  std::vector<std::string> a{"-pix_fmt", "yuv420p"}, b{"-pix_fmt", "yuv420p"};
  a.insert(a.end(), c.firstOptions.begin(), c.firstOptions.end());
  b.insert(b.end(), c.secondOptions.begin(), c.secondOptions.end());
  MakeClip(Path("a.mkv"), "64x48", "25", 0.4, 0, a);
  MakeClip(Path("b.mkv"), "64x48", "25", 0.4, 0, b);
  const std::vector<std::string> args{"splice",      Path("a.mkv"),
                                      Path("b.mkv"), "--transition",
                                      "Erase",       "--overlap",
                                      "3",           "-o",
                                      Path("s.y4m")};
  const RunResult refused = Run(args);
  EXPECT_EQ(refused.exitCode, 1) << refused.err;
  for (const char* part : c.refusal)
    EXPECT_NE(refused.err.find(part), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find(c.option), std::string::npos) << refused.err;
  EXPECT_FALSE(fs::exists(Path("s.y4m")));

  std::vector<std::string> converting = args;
  converting.push_back(c.option);
  const RunResult converted = Run(converting);
  ASSERT_EQ(converted.exitCode, 0) << converted.err;
  EXPECT_NE(converted.err.find("note: " + Path("b.mkv") + " is "), std::string::npos)
      << converted.err;
  const Clip out = ReadClip(Path("s.y4m"));
  EXPECT_NE(out.header.find("W64 H48 F25:1"), std::string::npos) << out.header;
  EXPECT_EQ(out.frames.size(), 10u + 10u - 3u);
}

const Mismatch kMismatches[] = {
    {"FrameRate", {}, {"-r", "30"}, {"25 fps", "30 fps"}, "--fps"},
    {"Size", {}, {"-s", "80x40"}, {"64x48", "80x40"}, "--fit"},
    {"ColourTags",
     {"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709"},
     {"-colorspace", "bt470bg", "-color_primaries", "bt470bg", "-color_trc",
      "gamma28"},
     {"bt709/bt709/bt709", "bt470bg/bt470bg/bt470bg"},
     "--fit"},
};

INSTANTIATE_TEST_SUITE_P(Command, MismatchTest, ::testing::ValuesIn(kMismatches),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

// 4:4:4 or 10-bit clips become 8-bit 4:2:0 with a note, the same in y4m as
// in any other container, and give the same frames.
TEST_F(CommandTest, OtherPixelFormatsAreConvertedAndSaid) {
  if (!HaveFfmpegTools()) GTEST_SKIP() << "ffmpeg is not installed";
  MakeClip(Path("c.y4m"), "64x48", "25", 0.2, 0, {"-pix_fmt", "yuv444p"});
  ASSERT_EQ(RunTool({"ffmpeg", "-v", "error", "-i", Path("c.y4m"), "-c:v", "ffv1",
                     Path("c.mkv")}),
            0);
  MakeClip(Path("ten.mkv"), "64x48", "25", 0.2, 0,
           {"-pix_fmt", "yuv420p10le", "-c:v", "ffv1"});
  WriteClip(Path("b.y4m"), 64, 48, 5, 2);
  std::string reference;
  for (const char* input : {"c.y4m", "c.mkv"}) {
    const RunResult result = Run(RenderArgs("Erase", Path(input), Path("b.y4m"),
                                            Path("o.y4m"), {"--frames", "5"}));
    ASSERT_EQ(result.exitCode, 0) << input << ": " << result.err;
    EXPECT_NE(result.err.find("is yuv444p; it is converted to 8-bit 4:2:0"),
              std::string::npos)
        << result.err;
    if (reference.empty()) reference = ReadText(Path("o.y4m"));
    EXPECT_EQ(ReadText(Path("o.y4m")), reference) << input;
  }
  const RunResult ten = Run(RenderArgs("Erase", Path("ten.mkv"), Path("b.y4m"),
                                       Path("o.y4m"), {"--frames", "5"}));
  ASSERT_EQ(ten.exitCode, 0) << ten.err;
  EXPECT_NE(ten.err.find("is yuv420p10le; it is converted"), std::string::npos)
      << ten.err;
}

// --- encoder settings ---------------------------------------------------

// The codec and its settings reach the encoder, the inputs' colour tags
// reach the output, an odd size is padded to even with a note, and an
// encoder failure is ffmpeg's reason under the output's own name.
TEST_F(CommandTest, EncoderSettingsAndColourTagsReachTheOutput) {
  if (!HaveFfmpegTools()) GTEST_SKIP() << "ffmpeg is not installed";
  const std::vector<std::string> hd{"-pix_fmt",         "yuv420p",
                                    "-colorspace",      "bt709",
                                    "-color_primaries", "bt709",
                                    "-color_trc",       "bt709",
                                    "-color_range",     "tv"};
  MakeClip(Path("a.mkv"), "64x48", "25", 0.4, 0, hd);
  MakeClip(Path("b.mkv"), "64x48", "25", 0.4, 0, hd);
  const RunResult result =
      Run({"splice", Path("a.mkv"), Path("b.mkv"), "--transition", "Push",
           "--format", "rgb", "--overlap", "4", "--codec", "mpeg4",
           "--ffmpeg-output-args", "-q:v 3 -g '12'", "-o", Path("s.mkv")});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(StreamField(Path("s.mkv"), "v:0", "codec_name"), "mpeg4");
  for (const auto& [field, value] :
       std::vector<std::pair<std::string, std::string>>{{"color_space", "bt709"},
                                                        {"color_primaries", "bt709"},
                                                        {"color_transfer", "bt709"},
                                                        {"color_range", "tv"}})
    EXPECT_EQ(StreamField(Path("s.mkv"), "v:0", field), value) << field;

  WriteClip(Path("odd.y4m"), 65, 49, 4, 1);
  const RunResult odd =
      Run(RenderArgs("Erase", Path("odd.y4m"), Path("odd.y4m"), Path("odd.mp4"),
                     {"--frames", "4", "--codec", "libx264", "--crf", "30",
                      "--preset", "ultrafast"}));
  ASSERT_EQ(odd.exitCode, 0) << odd.err;
  EXPECT_NE(odd.err.find("65x49 is padded to 66x50"), std::string::npos) << odd.err;
  EXPECT_EQ(StreamField(Path("odd.mp4"), "v:0", "width"), "66");
  EXPECT_EQ(StreamField(Path("odd.mp4"), "v:0", "codec_name"), "h264");

  fs::create_directory(Path("out"));
  const RunResult bad =
      Run(RenderArgs("Erase", Path("odd.y4m"), Path("odd.y4m"), Path("out/bad.mp4"),
                     {"--frames", "4", "--codec", "no-such-encoder"}));
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.err.find("ffmpeg failed while encoding " + Path("out/bad.mp4")),
            std::string::npos)
      << bad.err;
  EXPECT_EQ(bad.err.find(".XXXXXX"), std::string::npos);
  EXPECT_EQ(bad.err.find("/.bad.mp4."), std::string::npos)
      << "a temporary name in " << bad.err;
  EXPECT_EQ(bad.err.find("Broken pipe"), std::string::npos) << bad.err;
  EXPECT_TRUE(FolderEntries(Path("out")).empty());
}

// BT.709-tagged clips reach the packed renderer through the BT.709 matrix:
// BT.709's pure red (Y 63, U 102, V 240) comes back as red, while the same
// samples untagged are read as BT.601, where they are a darker red.
TEST_F(CommandTest, HdClipsUseTheBt709MatrixInThePackedPath) {
  if (!HaveFfmpegTools()) GTEST_SKIP() << "ffmpeg is not installed";
  {
    std::ofstream file(Path("red.y4m"), std::ios::binary);
    file << "YUV4MPEG2 W16 H8 F25:1 Ip A1:1 C420jpeg\n";
    for (int f = 0; f < 2; ++f)
      file << "FRAME\n"
           << std::string(128, char(63)) << std::string(32, char(102))
           << std::string(32, char(240));
  }
  const std::vector<std::string> hd{"-colorspace", "bt709",      "-color_primaries",
                                    "bt709",       "-color_trc", "bt709"};
  std::vector<std::string> tag{"ffmpeg",        "-v",   "error", "-i",
                               Path("red.y4m"), "-c:v", "ffv1"};
  tag.insert(tag.end(), hd.begin(), hd.end());
  tag.push_back(Path("hd.mkv"));
  ASSERT_EQ(RunTool(tag), 0);
  ASSERT_EQ(RunTool({"ffmpeg", "-v", "error", "-i", Path("red.y4m"), "-c:v", "ffv1",
                     Path("sd.mkv")}),
            0);
  struct Case {
    const char* input;
    int lowestRed, highestRed;
  };
  for (const Case c : {Case{"hd.mkv", 253, 255}, Case{"sd.mkv", 225, 240}}) {
    const RunResult result =
        Run(RenderArgs("Erase", Path(c.input), Path(c.input), Path("out.png"),
                       {"--at", "0", "--format", "rgb"}));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const cv::Vec3b pixel = cv::imread(Path("out.png")).at<cv::Vec3b>(3, 5);
    EXPECT_GE(pixel[2], c.lowestRed) << c.input;
    EXPECT_LE(pixel[2], c.highestRed) << c.input;
    EXPECT_LE(pixel[1], 2) << c.input;
    EXPECT_LE(pixel[0], 3) << c.input;
  }
  // Packed output of HD clips goes back through the same matrix: Erase's
  // first frame is "from" again within a step of rounding.
  const RunResult clip =
      Run(RenderArgs("Erase", Path("hd.mkv"), Path("hd.mkv"), Path("back.y4m"),
                     {"--frames", "2", "--format", "rgb"}));
  ASSERT_EQ(clip.exitCode, 0) << clip.err;
  const std::string back = ReadClip(Path("back.y4m")).frames.at(0);
  const std::string red = ReadClip(Path("red.y4m")).frames.at(0);
  for (size_t i = 0; i < red.size(); ++i)
    EXPECT_LE(std::abs(int(uint8_t(back[i])) - int(uint8_t(red[i]))), 1) << i;
}

// --- one larger end to end ----------------------------------------------

// 320 x 240 mp4 clips with sound, CrossZoom's packed renderer on worker
// threads: the right frame count, sound as long as the video, and the same
// bytes from a second run with other threads.
TEST_F(CommandTest, LargerSpliceEndToEnd) {
  if (!HaveFfmpegTools()) GTEST_SKIP() << "ffmpeg is not installed";
  MakeClip(Path("a.mp4"), "320x240", "30", 1.5, 440,
           {"-pix_fmt", "yuv420p", "-c:a", "aac"});
  MakeClip(Path("b.mp4"), "320x240", "30", 1.5, 660,
           {"-pix_fmt", "yuv420p", "-c:a", "aac"});
  for (const char* threads : {"2", "6"}) {
    const RunResult result =
        Run({"splice", Path("a.mp4"), Path("b.mp4"), "--transition", "CrossZoom",
             "--format", "rgb", "--overlap", "15", "--threads", threads, "-o",
             Path(std::string("s") + threads + ".mkv"), "--codec", "ffv1",
             "--ffmpeg-output-args", "-c:a pcm_s16le"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
  }
  EXPECT_EQ(CountedFrames(Path("s2.mkv")), 45 + 45 - 15);
  std::string first, second;
  RunTool({"ffmpeg", "-v", "error", "-i", Path("s2.mkv"), "-f", "framemd5", "-"},
          &first);
  RunTool({"ffmpeg", "-v", "error", "-i", Path("s6.mkv"), "-f", "framemd5", "-"},
          &second);
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, second);
  const std::vector<int16_t> samples = DecodedSound(Path("s2.mkv"));
  EXPECT_NEAR(static_cast<double>(samples.size()) / 8000, 2.5, 0.05);
}

// --- progress -------------------------------------------------------------

// The command's standard error when it is a terminal (a pseudo-terminal
// here), where the progress bar shows.
std::string StderrOnTerminal(const std::vector<std::string>& args,
                             const std::string& stdinPath) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
    return "no terminal";
  const std::string terminal = ptsname(master);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, stdinPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, terminal.c_str(), O_RDWR | O_NOCTTY,
                                   0);
  std::vector<std::string> argvText{ERASEFX_COMMAND_PATH};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argvText) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  std::string text;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    // Read as it comes, so the terminal's buffer never fills.
    fcntl(master, F_SETFL, O_NONBLOCK);
    char buffer[4096];
    int status = 0;
    for (bool running = true; running;) {
      running = waitpid(pid, &status, WNOHANG) == 0;
      ssize_t got;
      while ((got = read(master, buffer, sizeof(buffer))) > 0)
        text.append(buffer, static_cast<size_t>(got));
      if (running) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  close(master);
  return text;
}

// The bar knows a splice's total from the y4m files' sizes: a full bar,
// 100 % and the count of the total; from a pipe the total is unknown and
// the count stands alone. --quiet shows nothing.
TEST_F(CommandTest, SpliceProgressShowsTheTotal) {
  WriteClip(Path("a.y4m"), 32, 18, 7, 1);
  WriteClip(Path("b.y4m"), 32, 18, 5, 2);
  const std::vector<std::string> splice{"splice",      Path("a.y4m"),
                                        Path("b.y4m"), "--transition",
                                        "Erase",       "--overlap",
                                        "3",           "-o",
                                        Path("s.y4m")};
  const std::string known = StderrOnTerminal(splice, "/dev/null");
  EXPECT_NE(known.find("[##############################] 100% 9/9 frames"),
            std::string::npos)
      << known;
  const std::string piped =
      StderrOnTerminal({"splice", "-", Path("b.y4m"), "--transition", "Erase",
                        "--overlap", "3", "-o", Path("p.y4m")},
                       Path("a.y4m"));
  EXPECT_NE(piped.find("\r9 frames"), std::string::npos) << piped;
  EXPECT_EQ(piped.find('%'), std::string::npos) << piped;
  std::vector<std::string> quiet = splice;
  quiet.push_back("--quiet");
  EXPECT_EQ(StderrOnTerminal(quiet, "/dev/null"), "");
}

// --- real-world files -----------------------------------------------------

// A 2-second 64x48 clip at 25 fps, black but for one white frame at
// `flash` seconds, with a 1 kHz beep over that frame's 40 ms (at `rate` Hz,
// `channels` channels); `more` are ffmpeg's output options.
void MakeFlashClip(const std::string& path, double flash, int rate, int channels,
                   std::vector<std::string> more) {
  char video[256], sound[256];
  std::snprintf(video, sizeof(video),
                "color=c=black:s=64x48:r=25:d=2,drawbox=c=white:t=fill:enable='"
                "between(n,%d,%d)'",
                TruncToInt32(flash * 25 + 0.5), TruncToInt32(flash * 25 + 0.5));
  std::snprintf(sound, sizeof(sound),
                "sine=f=1000:r=%d:d=2,volume=0:enable='not(between(t,%.3f,%.3f))',"
                "pan=%s|c0=c0%s",
                rate, flash, flash + 0.04, channels == 2 ? "stereo" : "mono",
                channels == 2 ? "|c1=c0" : "");
  std::vector<std::string> args{"ffmpeg", "-v",  "error", "-y",    "-f", "lavfi",
                                "-i",     video, "-f",    "lavfi", "-i", sound};
  args.insert(args.end(), more.begin(), more.end());
  args.push_back(path);
  ASSERT_EQ(RunTool(args), 0) << path;
}

// The frames whose mean luma is bright: the flashes.
std::vector<int> FlashFrames(const std::string& path) {
  std::string raw;
  RunTool({"ffmpeg", "-v", "error", "-i", path, "-vf", "scale=8:8,format=gray", "-f",
           "rawvideo", "-"},
          &raw);
  std::vector<int> flashes;
  for (size_t frame = 0; (frame + 1) * 64 <= raw.size(); ++frame) {
    int sum = 0;
    for (size_t i = 0; i < 64; ++i)
      sum += static_cast<unsigned char>(raw[frame * 64 + i]);
    if (sum / 64 > 160) flashes.push_back(static_cast<int>(frame));
  }
  return flashes;
}

// Where each beep starts, in seconds (8 kHz mono).
std::vector<double> BeepStarts(const std::string& path) {
  const std::vector<int16_t> samples = DecodedSound(path);
  std::vector<double> starts;
  size_t quietSince = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (std::abs(samples[i]) < 2000) continue;
    if (starts.empty() || i > quietSince + 400) starts.push_back(i / 8000.0);
    quietSince = i;
  }
  return starts;
}

// The luma codes of black and of the flash in the output.
std::pair<int, int> LumaRange(const std::string& path) {
  std::string raw;
  RunTool({"ffmpeg", "-v", "error", "-i", path, "-vf", "extractplanes=y", "-f",
           "rawvideo", "-"},
          &raw);
  int low = 255, high = 0;
  for (unsigned char c : raw) {
    low = std::min(low, int(c));
    high = std::max(high, int(c));
  }
  return {low, high};
}

struct RealFile {
  const char* name;
  // Per clip: the flash's time and ffmpeg's output options ("LATE" remuxes
  // the clip with its video 21 ms after its sound, "CUT" keeps half the file).
  struct Input {
    const char* file;
    double flash;
    int rate = 48000;
    int channels = 1;
    std::vector<std::string> options = {"-pix_fmt", "yuv420p"};
    const char* in = "";  // its in point, in an edit list
  };
  std::vector<Input> inputs;
  std::vector<std::string> options;  // the splice's, after the clips
  bool editList = false;             // the clips through an edit list file
  int frames;                        // of the output
  std::vector<int> flashes;          // the frames of the output with a flash
  bool fullRange = false;
  const char* note = "";
};

void PrintTo(const RealFile& c, std::ostream* os) { *os << c.name; }

class RealFileTest : public CommandTest,
                     public ::testing::WithParamInterface<RealFile> {};

// Each clip's flash lands where the splice puts it, with its beep within
// half a frame; the frame count is the clips' less the overlaps; the range
// tag says what the codes are.
TEST_P(RealFileTest, PictureAndSoundStayInStep) {
  if (!HaveFfmpegTools()) GTEST_SKIP() << "ffmpeg is not installed";
  const RealFile& c = GetParam();
  std::vector<std::string> args{"splice"};
  std::vector<double> leads;
  std::string edl = "{\"clips\": [";
  for (const RealFile::Input& input : c.inputs) {
    std::vector<std::string> options = input.options;
    const std::string path = Path(input.file);
    const bool late = !options.empty() && options.front() == "LATE";
    const bool cut = !options.empty() && options.front() == "CUT";
    if (late || cut) options.erase(options.begin());
    const std::string made = late ? Path("made.mp4") : path;
    MakeFlashClip(made, input.flash, input.rate, input.channels, options);
    if (late) {
      ASSERT_EQ(RunTool({"ffmpeg", "-v", "error", "-y", "-itsoffset", "0.021", "-i",
                         made, "-i", made, "-map", "0:v", "-map", "1:a", "-c",
                         "copy", path}),
                0);
    }
    if (cut) fs::resize_file(path, fs::file_size(path) * 7 / 10);
    // The file's own distance from its flash to its beep (a codec's delay).
    const std::vector<double> ownBeeps = BeepStarts(path);
    const std::vector<int> ownFlashes = FlashFrames(path);
    ASSERT_EQ(ownBeeps.size(), 1u) << path;
    ASSERT_EQ(ownFlashes.size(), 1u) << path;
    leads.push_back(ownBeeps[0] - ownFlashes[0] / 25.0);
    args.push_back(path);
    edl += std::string(edl.back() == '[' ? "" : ", ") + "{\"file\": \"" +
           input.file + "\"" +
           (*input.in ? ", \"in\": \"" + std::string(input.in) + "\"" : "") + "}";
  }
  if (c.editList) {
    std::ofstream(Path("list.json")) << edl << "]}";
    args = {"splice", "--edl", Path("list.json")};
  }
  args.insert(args.end(), c.options.begin(), c.options.end());
  args.insert(args.end(), {"-o", Path("out.mp4")});
  const RunResult result = Run(args);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.err.find(c.note), std::string::npos) << result.err;

  EXPECT_EQ(CountedFrames(Path("out.mp4")), c.frames);
  const std::vector<int> flashes = FlashFrames(Path("out.mp4"));
  EXPECT_EQ(flashes, c.flashes);
  const std::vector<double> beeps = BeepStarts(Path("out.mp4"));
  ASSERT_EQ(beeps.size(), flashes.size());
  for (size_t i = 0; i < beeps.size(); ++i)
    EXPECT_NEAR(beeps[i] - flashes[i] / 25.0, leads[i], 0.02) << "flash " << i;
  const double video =
      std::atof(StreamField(Path("out.mp4"), "v:0", "duration").c_str());
  const double sound =
      std::atof(StreamField(Path("out.mp4"), "a:0", "duration").c_str());
  EXPECT_NEAR(sound, video, 0.05);

  const auto [black, white] = LumaRange(Path("out.mp4"));
  // (an untagged range is limited to every reader)
  const std::string range = StreamField(Path("out.mp4"), "v:0", "color_range");
  EXPECT_EQ(range == "pc", c.fullRange) << range;
  EXPECT_TRUE(range == "pc" || range == "tv" || range == "unknown") << range;
  EXPECT_NEAR(black, c.fullRange ? 0 : 16, 3);
  EXPECT_NEAR(white, c.fullRange ? 255 : 235, 3);
}

// A's flash at 0.4 s, B's at 1.2 s; 10 frames of overlap at A's end put B's
// first frame at frame 40, its flash at 40 + 30.
const std::vector<std::string> kTenFrames{"--transition", "Erase", "--overlap",
                                          "10"};
const RealFile kRealFiles[] = {
    {"Mp4", {{"a.mp4", 0.4}, {"b.mp4", 1.2}}, kTenFrames, false, 90, {10, 70}},
    {"MkvRemuxWithLateVideo",
     {{"a.mp4", 0.4}, {"b.mkv", 1.2, 48000, 1, {"LATE", "-pix_fmt", "yuv420p"}}},
     kTenFrames,
     false,
     90,
     {10, 70}},
    {"MpegTs",
     {{"a.ts", 0.4}, {"b.ts", 1.2}},
     {"--transition", "Push", "--overlap", "0.4s"},
     false,
     90,
     {10, 70}},
    // As an mp4 with AAC sound, most of it sound: 17 of 50 frames are left.
    {"TruncatedMp4",
     {{"a.mp4",
       0.4,
       48000,
       1,
       {"CUT", "-pix_fmt", "yuv420p", "-movflags", "+faststart", "-g", "1", "-crf",
        "0", "-threads", "1"}},
      {"b.mp4", 1.2}},
     {"--transition", "Erase", "--overlap", "5"},
     false,
     17 + 50 - 5,
     {10, 12 + 30},
     false,
     "its real length is used"},
    // 35 of the 50 frames its header gives are left.
    {"TruncatedMov",
     {{"a.mov",
       0.4,
       48000,
       1,
       {"CUT", "-pix_fmt", "yuv420p", "-movflags", "+faststart", "-g", "1", "-c:a",
        "pcm_s16le"}},
      {"b.mp4", 1.2}},
     kTenFrames,
     false,
     75,
     {10, 55},
     false,
     "its real length is used"},
    // Frames 3 to 5 dropped with their timestamps kept: the gap is filled
    // and the frames after it keep their times.
    {"VariableFrameRate",
     {{"a.mkv",
       0.4,
       48000,
       1,
       {"-pix_fmt", "yuv420p", "-vf", "select='not(between(n,3,5))'", "-fps_mode",
        "vfr"}},
      {"b.mp4", 1.2}},
     kTenFrames,
     false,
     90,
     {10, 70}},
    {"FullRange",
     {{"a.mp4", 0.4, 48000, 1, {"-pix_fmt", "yuvj420p"}},
      {"b.mp4", 1.2, 48000, 1, {"-pix_fmt", "yuvj420p"}}},
     kTenFrames,
     false,
     90,
     {10, 70},
     true},
    {"StereoAt44100",
     {{"a.mp4", 0.4}, {"b.mp4", 1.2, 44100, 2}},
     kTenFrames,
     false,
     90,
     {10, 70},
     false,
     "is converted to 48000 Hz stereo"},
    {"ThreeClips",
     {{"a.mp4", 0.4}, {"b.mkv", 1.2}, {"c.ts", 1.0}},
     {"--transition", "Erase", "--transition", "Push", "--overlap", "10",
      "--overlap", "5f"},
     false,
     135,
     {10, 70, 110},
     false},
    // B from 0.2 s on: 45 of its frames, the first 5 of them in the first
    // transition.
    {"EditList",
     {{"a.mp4", 0.4},
      {"b.mkv", 1.2, 48000, 1, {"-pix_fmt", "yuv420p"}, "0.2s"},
      {"c.ts", 1.0}},
     {"--transition", "Erase", "--overlap", "0.2s"},
     true,
     135,
     {10, 70, 110}},
};

INSTANTIATE_TEST_SUITE_P(Command, RealFileTest, ::testing::ValuesIn(kRealFiles),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

// --- previews, stills and plain-spoken refusals ----------------------------

// render --time draws the very frame the splice shows at that time: A's
// before the transition, the transition's step inside it, B's after it;
// with the transition's place from --offset or A's length.
TEST_F(CommandTest, RenderAtTimeIsTheSplicesFrame) {
  WriteClip(Path("a.y4m"), 32, 18, 10, 1);
  WriteClip(Path("b.y4m"), 32, 18, 6, 2);
  struct Case {
    std::vector<std::string> placing;  // the splice's own options
    const char* time;
    size_t frame;  // of the splice's output
  };
  const Case cases[] = {
      {{"--overlap", "3"}, "2f", 2},
      {{"--overlap", "3"}, "8f", 8},
      {{"--overlap", "3"}, "0.32", 8},
      {{"--overlap", "3"}, "11f", 11},
      {{"--overlap", "3", "--offset", "4f"}, "5f", 5},
      {{"--overlap", "0.12s", "--offset", "0.16s"}, "0.2s", 5},
  };
  for (const Case& c : cases) {
    std::vector<std::string> splice{"splice", Path("a.y4m"), Path("b.y4m"),
                                    "--transition", "Wind"};
    splice.insert(splice.end(), c.placing.begin(), c.placing.end());
    splice.insert(splice.end(), {"-o", Path("s.y4m")});
    ASSERT_EQ(Run(splice).exitCode, 0) << c.time;
    std::vector<std::string> render{"render", "Wind",        "--from", Path("a.y4m"),
                                    "--to",   Path("b.y4m"), "--time", c.time};
    render.insert(render.end(), c.placing.begin(), c.placing.end());
    render.insert(render.end(), {"-o", Path("t.y4m")});
    const RunResult result = Run(render);
    ASSERT_EQ(result.exitCode, 0) << c.time << ": " << result.err;
    const Clip shown = ReadClip(Path("t.y4m"));
    ASSERT_EQ(shown.frames.size(), 1u) << c.time;
    EXPECT_EQ(shown.frames[0], ReadClip(Path("s.y4m")).frames.at(c.frame)) << c.time;
  }
  const RunResult noOverlap =
      Run({"render", "Wind", "--from", Path("a.y4m"), "--to", Path("b.y4m"),
           "--time", "1", "-o", Path("t.png")});
  EXPECT_EQ(noOverlap.exitCode, 2);
  EXPECT_NE(noOverlap.err.find("--time needs --overlap"), std::string::npos)
      << noOverlap.err;
}

// A picture in a splice is a still of --still-duration, by default its
// transitions and a second; render --fit scales a picture of another size.
TEST_F(CommandTest, PicturesAreStillClipsAndFit) {
  WritePng("p.png", NoisePicture(32, 18, 1));
  WritePng("wide.png", NoisePicture(40, 18, 2));
  WriteClip(Path("b.y4m"), 32, 18, 6, 2);
  for (const auto& [duration, frames] :
       std::vector<std::pair<std::vector<std::string>, size_t>>{
           {{"--still-duration", "10f"}, 10 + 6 - 3},
           {{"--still-duration", "0.4"}, 10 + 6 - 3},
           {{}, 3 + 25 + 6 - 3}}) {
    std::vector<std::string> args{"splice",      Path("p.png"),
                                  Path("b.y4m"), "--transition",
                                  "Erase",       "--overlap",
                                  "3",           "-o",
                                  Path("s.y4m")};
    args.insert(args.end(), duration.begin(), duration.end());
    const RunResult result = Run(args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const Clip out = ReadClip(Path("s.y4m"));
    ASSERT_EQ(out.frames.size(), frames);
    EXPECT_EQ(out.frames[0], out.frames[1]) << "a still";
    EXPECT_EQ(out.frames.back(), ReadClip(Path("b.y4m")).frames.back());
  }

  const RunResult refused = Run(RenderArgs("Erase", Path("p.png"), Path("wide.png"),
                                           Path("f.png"), {"--at", "1"}));
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("--fit"), std::string::npos) << refused.err;
  const RunResult fitted = Run(RenderArgs("Erase", Path("p.png"), Path("wide.png"),
                                          Path("f.png"), {"--at", "1", "--fit"}));
  ASSERT_EQ(fitted.exitCode, 0) << fitted.err;
  EXPECT_NE(fitted.err.find("scaled and padded to 32x18"), std::string::npos)
      << fitted.err;
  const cv::Mat drawn = cv::imread(Path("f.png"));
  ASSERT_EQ(drawn.size(), cv::Size(32, 18));
  // 40x18 fits as 32x14, centred: black rows above and below.
  EXPECT_LT(cv::norm(drawn.row(0), cv::NORM_INF), 24);
  EXPECT_GT(cv::norm(drawn.row(9), cv::NORM_INF), 100);
}

// Outputs that cannot be what the user meant are refused with what to do:
// a folder, a name without a type, the very file behind standard input.
TEST_F(CommandTest, OutputNamesThatCannotBeWrittenAreExplained) {
  WriteClip(Path("a.y4m"), 32, 18, 7, 1);
  WriteClip(Path("b.y4m"), 32, 18, 5, 2);
  fs::create_directory(Path("folder"));
  const std::string before = ReadText(Path("a.y4m"));
  struct Case {
    std::string first;
    std::string out;
    const char* message;
    std::string stdinPath;
  };
  const Case cases[] = {
      {Path("a.y4m"), Path("folder"), "is a folder; give -o a file name in it",
       "/dev/null"},
      {Path("a.y4m"), Path("result"), "has no extension", "/dev/null"},
      {"-", Path("a.y4m"), "is the input on standard input", Path("a.y4m")},
  };
  for (const Case& c : cases) {
    RunSetup setup;
    setup.stdinPath = c.stdinPath;
    const RunResult result = Run({"splice", c.first, Path("b.y4m"), "--transition",
                                  "Erase", "--overlap", "3", "-o", c.out},
                                 setup);
    EXPECT_EQ(result.exitCode, 2) << c.out;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  EXPECT_EQ(ReadText(Path("a.y4m")), before);
  EXPECT_FALSE(fs::exists(Path("result")));
}

// An encoder's refusal is given in ffmpeg's own words; -an writes no sound;
// a clip of another pixel shape is said.
TEST_F(CommandTest, EncoderReasonsAndQuietChangesAreSaid) {
  if (!HaveFfmpegTools()) GTEST_SKIP() << "ffmpeg is not installed";
  MakeClip(Path("a.mp4"), "64x48", "25", 1, 440, {"-pix_fmt", "yuv420p"});
  MakeClip(Path("b.mkv"), "64x48", "25", 1, 0,
           {"-pix_fmt", "yuv420p", "-vf", "setsar=16/15"});
  const std::vector<std::string> splice{
      "splice", Path("a.mp4"), Path("b.mkv"), "--transition", "Erase", "--overlap",
      "5"};
  std::vector<std::string> preset = splice;
  preset.insert(preset.end(), {"--preset", "bogus", "-o", Path("p.mp4")});
  const RunResult bad = Run(preset);
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.err.find("Error setting preset/tune bogus"), std::string::npos)
      << bad.err;
  EXPECT_FALSE(fs::exists(Path("p.mp4")));

  std::vector<std::string> silent = splice;
  silent.insert(silent.end(), {"--ffmpeg-output-args", "-an", "-o", Path("n.mp4")});
  const RunResult result = Run(silent);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(StreamField(Path("n.mp4"), "a:0", "codec_type"), "");
  EXPECT_EQ(CountedFrames(Path("n.mp4")), 25 + 25 - 5);
  EXPECT_NE(result.err.find("has pixels of aspect 16:15"), std::string::npos)
      << result.err;
}

// The Y codes of the frames of a y4m clip: each frame's lowest and highest.
std::vector<std::pair<int, int>> LumaPerFrame(const std::string& path) {
  const Clip clip = ReadClip(path);
  int width = 0;
  std::istringstream tokens(clip.header.substr(10));
  std::string token;
  while (tokens >> token)
    if (token[0] == 'W') width = std::stoi(token.substr(1));
  std::vector<std::pair<int, int>> ranges;
  for (const std::string& frame : clip.frames) {
    const size_t luma = frame.size() * 2 / 3;  // 4:2:0 of an even size
    int low = 255, high = 0;
    for (size_t i = 0; i < luma && width > 0; ++i) {
      low = std::min(low, int(static_cast<unsigned char>(frame[i])));
      high = std::max(high, int(static_cast<unsigned char>(frame[i])));
    }
    ranges.emplace_back(low, high);
  }
  return ranges;
}

// A full-range clip keeps its codes through both renderers and y4m keeps
// its XCOLORRANGE; --fit really brings a limited clip to full range.
TEST_F(CommandTest, FullRangeCodesStayFullRange) {
  if (!HaveFfmpegTools()) GTEST_SKIP() << "ffmpeg is not installed";
  MakeFlashClip(Path("full.mp4"), 0.4, 48000, 1, {"-pix_fmt", "yuvj420p"});
  MakeFlashClip(Path("limited.mp4"), 1.2, 48000, 1, {"-pix_fmt", "yuv420p"});
  MakeFlashClip(Path("full2.mp4"), 1.2, 48000, 1, {"-pix_fmt", "yuvj420p"});
  for (const char* format : {"yuv", "rgb"}) {
    const RunResult result =
        Run({"splice", Path("full.mp4"), Path("full2.mp4"), "--transition", "Erase",
             "--overlap", "10", "--format", format, "-o", Path("s.y4m")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(ReadClip(Path("s.y4m")).header.find("XCOLORRANGE=FULL"),
              std::string::npos);
    const auto luma = LumaPerFrame(Path("s.y4m"));
    ASSERT_EQ(luma.size(), 90u);
    for (size_t frame : {size_t(10), size_t(70)})
      EXPECT_GE(luma[frame].second, 252) << format << " flash " << frame;
    for (size_t frame : {size_t(0), size_t(45), size_t(89)})
      EXPECT_LE(luma[frame].first, 3) << format << " black " << frame;
  }

  const std::vector<std::string> mixed{"splice",
                                       Path("full.mp4"),
                                       Path("limited.mp4"),
                                       "--transition",
                                       "Erase",
                                       "--overlap",
                                       "10",
                                       "-o",
                                       Path("m.y4m")};
  const RunResult refused = Run(mixed);
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("--fit"), std::string::npos) << refused.err;
  std::vector<std::string> fitted = mixed;
  fitted.push_back("--fit");
  const RunResult converted = Run(fitted);
  ASSERT_EQ(converted.exitCode, 0) << converted.err;
  EXPECT_NE(converted.err.find("to ?/?/?/pc"), std::string::npos) << converted.err;
  const auto luma = LumaPerFrame(Path("m.y4m"));
  ASSERT_EQ(luma.size(), 90u);
  EXPECT_LE(luma[60].first, 3) << "B's black is full-range black";
  EXPECT_GE(luma[70].second, 250) << "B's flash is full-range white";
}

// --- the guides' examples ---------------------------------------------------

// The example commands of a guide: its code lines that start the command
// with real file names (not the synopsis), split as a shell would split
// them (double quotes keep blanks), without the program.
std::vector<std::vector<std::string>> GuideExamples(const std::string& guide) {
  std::vector<std::vector<std::string>> commands;
  std::istringstream lines(ReadText(std::string(ERASEFX_SOURCE_DIR) + "/" + guide));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("    ", 0) == 0) line = line.substr(4);
    std::string program;
    for (const char* name : {"erasefx ", "build/release/bin/erasefx "})
      if (line.rfind(name, 0) == 0) program = name;
    if (program.empty() || line.find('[') != std::string::npos ||
        line.find(" OUT") != std::string::npos)
      continue;
    std::vector<std::string> args;
    std::string current;
    bool quoted = false, inArgument = false;
    for (char c : line.substr(program.size())) {
      if (c == '"') {
        quoted = !quoted;
        inArgument = true;
      } else if (c == ' ' && !quoted) {
        if (inArgument) args.push_back(current);
        current.clear();
        inArgument = false;
      } else {
        current += c;
        inArgument = true;
      }
    }
    if (inArgument) args.push_back(current);
    commands.push_back(args);
  }
  return commands;
}

// Every example of the two guides runs as written, on small files of the
// names they use.
TEST_F(CommandTest, GuideExamplesRunAsWritten) {
  if (!HaveFfmpegTools()) GTEST_SKIP() << "ffmpeg is not installed";
  WritePng("a.png", NoisePicture(64, 48, 1));
  WritePng("b.png", NoisePicture(64, 48, 2));
  WritePng("p.png", NoisePicture(64, 48, 3));
  WriteClip(Path("a.y4m"), 64, 48, 30, 1);
  WriteClip(Path("b.y4m"), 64, 48, 30, 2);
  MakeClip(Path("a.mp4"), "64x48", "25", 10, 440, {"-pix_fmt", "yuv420p"});
  MakeClip(Path("b.mp4"), "64x48", "25", 10, 0, {"-pix_fmt", "yuv420p"});
  MakeClip(Path("b.mkv"), "64x48", "25", 10, 660, {"-pix_fmt", "yuv420p"});
  MakeClip(Path("c.ts"), "64x48", "25", 6, 880, {"-pix_fmt", "yuv420p"});
  // The edit list the guide shows.
  const std::string guide =
      ReadText(std::string(ERASEFX_SOURCE_DIR) + "/cli/README.md");
  size_t at = guide.find("with `list.json`:");
  ASSERT_NE(at, std::string::npos);
  std::istringstream rest(guide.substr(guide.find('\n', at) + 2));
  std::string line, list;
  while (std::getline(rest, line) && line.rfind("    ", 0) == 0) list += line + "\n";
  ASSERT_FALSE(list.empty());
  std::ofstream(Path("list.json")) << list;

  size_t ran = 0;
  for (const char* file : {"README.md", "cli/README.md"})
    for (const std::vector<std::string>& args : GuideExamples(file)) {
      RunSetup setup;
      setup.cwd = dir_;
      const RunResult result = Run(args, setup);
      std::string text;
      for (const std::string& arg : args) text += arg + " ";
      EXPECT_EQ(result.exitCode, 0) << file << ": " << text << "\n" << result.err;
      ++ran;
    }
  EXPECT_GE(ran, 7u) << "the guides' examples were not found";
}
}  // namespace
}  // namespace erasefx::testing
