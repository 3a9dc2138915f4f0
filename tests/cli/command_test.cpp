// End-to-end tests of the erasefx command: each test runs the built program
// (no shell) on inputs generated in a fresh temporary folder and checks what
// it writes, prints and returns.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "tests/support/plugin.h"

extern char** environ;

namespace erasefx::testing {
namespace {

namespace fs = std::filesystem;

// --- running the command ---------------------------------------------------

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

struct RunSetup {
  std::string stdinPath = "/dev/null";
  std::string cwd;
  std::optional<std::string> path;  // replaces PATH
};

std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

RunResult RunCommand(const std::vector<std::string>& args, const RunSetup& setup,
                     const std::string& scratch) {
  const std::string outPath = scratch + "/.stdout";
  const std::string errPath = scratch + "/.stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, setup.stdinPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!setup.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, setup.cwd.c_str());

  std::vector<std::string> argvText{ERASEFX_COMMAND_PATH};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argvText) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> envText;
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (!setup.path || std::string(*entry).rfind("PATH=", 0) != 0) envText.emplace_back(*entry);
  if (setup.path) envText.push_back("PATH=" + *setup.path);
  std::vector<char*> env;
  for (std::string& entry : envText) env.push_back(entry.data());
  env.push_back(nullptr);

  RunResult result;
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << argv[0];
    return result;
  }
  // A hang is a failure too: give the command a generous limit.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "the command did not finish";
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  else ADD_FAILURE() << "the command died of signal " << WTERMSIG(status);
  result.out = ReadText(outPath);
  result.err = ReadText(errPath);
  fs::remove(outPath);
  fs::remove(errPath);
  return result;
}

// --- generated inputs ----------------------------------------------------

size_t FrameBytes(int width, int height) {
  return size_t(width) * height + 2 * size_t((width + 1) / 2) * ((height + 1) / 2);
}

// A frame whose every sample depends on its place, the frame and the seed,
// so frames of different clips and of one clip all differ.
std::string PatternFrame(int width, int height, int frame, int seed) {
  std::string bytes(FrameBytes(width, height), '\0');
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>((i * 7 + (i / width) * 13 + frame * 29 + seed * 57) & 255);
  return bytes;
}

struct Clip {
  std::string header;
  std::vector<std::string> frames;
};

void WriteClip(const std::string& path, int width, int height, int frames, int seed,
               const std::string& chroma = "420jpeg") {
  std::ofstream file(path, std::ios::binary);
  file << "YUV4MPEG2 W" << width << " H" << height << " F25:1 Ip A1:1 C" << chroma << "\n";
  for (int f = 0; f < frames; ++f) file << "FRAME\n" << PatternFrame(width, height, f, seed);
}

Clip ReadClip(const std::string& path) {
  Clip clip;
  const std::string text = ReadText(path);
  size_t at = text.find('\n');
  if (text.rfind("YUV4MPEG2 ", 0) != 0 || at == std::string::npos) {
    ADD_FAILURE() << path << " is not a y4m clip";
    return clip;
  }
  clip.header = text.substr(0, at);
  int width = 0, height = 0;
  std::istringstream tokens(clip.header.substr(10));
  std::string token;
  while (tokens >> token) {
    if (token[0] == 'W') width = std::stoi(token.substr(1));
    if (token[0] == 'H') height = std::stoi(token.substr(1));
  }
  const size_t bytes = FrameBytes(width, height);
  ++at;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    if (text.compare(at, 5, "FRAME") != 0 || end == std::string::npos || end + 1 + bytes > text.size()) {
      ADD_FAILURE() << path << ": bad frame " << clip.frames.size();
      break;
    }
    clip.frames.push_back(text.substr(end + 1, bytes));
    at = end + 1 + bytes;
  }
  return clip;
}

cv::Mat NoisePicture(int width, int height, int seed) {
  cv::Mat picture(height, width, CV_8UC3);
  cv::RNG random(static_cast<uint64_t>(seed));
  random.fill(picture, cv::RNG::UNIFORM, 0, 256);
  return picture;
}

bool SamePixels(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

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

class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/erasefx-cli-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  RunResult Run(const std::vector<std::string>& args, RunSetup setup = {}) {
    return RunCommand(args, setup, dir_);
  }
  void WritePng(const std::string& name, const cv::Mat& picture) {
    ASSERT_TRUE(cv::imwrite(Path(name), picture));
  }

  std::string dir_;
};

// --- list ----------------------------------------------------------------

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

    std::ostringstream entry;
    entry << "{\"index\": " << i << ", \"name\": \"" << RecordName(i) << "\", \"identifier\": \""
          << guid << "\", \"planar\": " << (record.yuvEntry ? "true" : "false")
          << ", \"packed\": " << (record.rgbEntry ? "true" : "false") << "}";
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
    const RunResult planar = Run({"render", "Erase", "--from", Path("a.y4m"), "--to", Path("b.y4m"),
                                  "--at", at, "-o", Path("out.y4m")});
    ASSERT_EQ(planar.exitCode, 0) << planar.err;
    const Clip out = ReadClip(Path("out.y4m"));
    ASSERT_EQ(out.frames.size(), 1u);
    EXPECT_EQ(out.frames[0], ReadClip(Path(start ? "a.y4m" : "b.y4m")).frames[0]) << "at " << at;

    const RunResult packed = Run({"render", "erase", "--format", "rgb", "--from", Path("a.png"), "--to",
                                  Path("b.png"), "--at", at, "-o", Path("out.png")});
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    EXPECT_TRUE(SamePixels(cv::imread(Path("out.png")), cv::imread(Path(start ? "a.png" : "b.png"))))
        << "at " << at;
  }
}

// Known values of BT.601 limited range: black Y 16, white Y 235, pure red
// Y 82 U 90 V 240; grey has neutral chroma 128.
TEST_F(CommandTest, PlanarColourIsBt601LimitedRange) {
  struct Case { cv::Scalar bgr; int y, u, v; };
  const Case cases[] = {{{0, 0, 0}, 16, 128, 128}, {{255, 255, 255}, 235, 128, 128}, {{0, 0, 255}, 82, 90, 240}};
  for (const Case& c : cases) {
    WritePng("c.png", cv::Mat(5, 5, CV_8UC3, c.bgr));  // odd sizes on purpose
    const RunResult result = Run({"render", "Erase", "--from", Path("c.png"), "--to", Path("c.png"),
                                  "--at", "0", "-o", Path("c.y4m")});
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

TEST_F(CommandTest, TransitionIsFoundByLooseNameOrIndex) {
  WriteClip(Path("a.y4m"), 16, 8, 1, 1);
  WriteClip(Path("b.y4m"), 16, 8, 1, 2);
  std::string reference;
  for (const char* name : {"Erase", "ERASE", "0"}) {
    const RunResult result = Run({"render", name, "--from", Path("a.y4m"), "--to", Path("b.y4m"),
                                  "--at", "0.4", "-o", Path("out.y4m")});
    ASSERT_EQ(result.exitCode, 0) << name << ": " << result.err;
    const std::string bytes = ReadText(Path("out.y4m"));
    if (reference.empty()) reference = bytes;
    EXPECT_EQ(bytes, reference) << name;
  }
  // Blanks and underscores are alike: "linear_wipe" is "Linear Wipe".
  const RunResult loose = Run({"render", "linear_wipe", "--from", Path("a.y4m"), "--to", Path("b.y4m"),
                               "--at", "0.4", "-o", Path("lw.y4m")});
  EXPECT_EQ(loose.err.find("unknown transition"), std::string::npos) << loose.err;
}

// --frames N: frame i of each clip, positions 0 to N - 1 of duration N - 1,
// so the first frame is "from"'s first and the last "to"'s last.
TEST_F(CommandTest, RenderFramesSpansTheWholeTransition) {
  WriteClip(Path("a.y4m"), 33, 17, 6, 1);
  WriteClip(Path("b.y4m"), 33, 17, 6, 2);
  const RunResult clip = Run({"render", "Erase", "--frames", "5", "--from", Path("a.y4m"), "--to",
                              Path("b.y4m"), "-o", Path("out.y4m")});
  ASSERT_EQ(clip.exitCode, 0) << clip.err;
  const Clip out = ReadClip(Path("out.y4m"));
  ASSERT_EQ(out.frames.size(), 5u);
  EXPECT_EQ(out.frames.front(), ReadClip(Path("a.y4m")).frames[0]);
  EXPECT_EQ(out.frames.back(), ReadClip(Path("b.y4m")).frames[4]);
  EXPECT_NE(out.frames[2], out.frames.front());
  EXPECT_NE(out.frames[2], out.frames.back());

  const RunResult files = Run({"render", "Erase", "--format", "rgb", "--frames", "4", "--from", Path("a.y4m"),
                               "--to", Path("b.y4m"), "-o", Path("f-%04d.png")});
  ASSERT_EQ(files.exitCode, 0) << files.err;
  for (const char* name : {"f-0000.png", "f-0001.png", "f-0002.png", "f-0003.png"}) {
    const cv::Mat frame = cv::imread(Path(name));
    EXPECT_EQ(frame.size(), cv::Size(33, 17)) << name;
  }
  EXPECT_FALSE(fs::exists(Path("f-0004.png")));
}

// Frames are independent, so any number of threads draws the same clip
// (Wind and CrossZoom draw from a per-thread random sequence).
TEST_F(CommandTest, OutputIsTheSameForAnyThreadCount) {
  WriteClip(Path("a.y4m"), 40, 22, 9, 1);
  WriteClip(Path("b.y4m"), 40, 22, 9, 2);
  int checked = 0;
  for (int32_t index : AllIndices()) {
    const std::string name = RecordName(index);
    if (name == "Wind" || name == "CrossZoom") continue;
    for (const char* format : {"yuv", "rgb"}) {
      const bool planar = std::string(format) == "yuv";
      if (planar ? Record(index).yuvEntry == nullptr : Record(index).rgbEntry == nullptr) continue;
      std::string reference;
      for (const char* threads : {"1", "3", "8"}) {
        const RunResult result = Run({"render", std::to_string(index), "--format", format, "--threads", threads,
                                      "--frames", "9", "--from", Path("a.y4m"), "--to", Path("b.y4m"), "-o",
                                      Path("t.y4m")});
        ASSERT_EQ(result.exitCode, 0) << name << ": " << result.err;
        const std::string bytes = ReadText(Path("t.y4m"));
        if (reference.empty()) reference = bytes;
        EXPECT_EQ(bytes, reference) << name << " " << format << " with " << threads << " threads";
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
}

// --- splice --------------------------------------------------------------

TEST_F(CommandTest, SplicePassesUntouchedFramesThrough) {
  WriteClip(Path("a.y4m"), 33, 17, 7, 1);
  WriteClip(Path("b.y4m"), 33, 17, 5, 2);
  const Clip a = ReadClip(Path("a.y4m"));
  const Clip b = ReadClip(Path("b.y4m"));
  const RunResult result = Run({"splice", Path("a.y4m"), Path("b.y4m"), "--transition", "Erase", "--overlap",
                                "3", "-o", Path("s.y4m")});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const Clip out = ReadClip(Path("s.y4m"));
  ASSERT_EQ(out.frames.size(), 7u + 5u - 3u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out.frames[i], a.frames[i]) << "frame " << i;
  for (int i = 7; i < 9; ++i) EXPECT_EQ(out.frames[i], b.frames[i - 4]) << "frame " << i;
  // The transition runs from A's last three frames to B's first three: Erase
  // starts on "from" and ends on "to" exactly.
  EXPECT_EQ(out.frames[4], a.frames[4]);
  EXPECT_EQ(out.frames[6], b.frames[2]);
  EXPECT_NE(out.frames[5], a.frames[5]);

  // The same edit in a pipe: A on standard input, the result on standard output.
  RunSetup pipe;
  pipe.stdinPath = Path("a.y4m");
  const RunResult piped = Run({"splice", "-", Path("b.y4m"), "--transition", "erase", "--overlap", "3",
                               "--quiet", "-o", "-"}, pipe);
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

  // Wind and CrossZoom draw random numbers, so a second sheet may differ in
  // their rows; it has the same size.
  const RunResult named = Run({"demo", "-o", Path("sheet.png")});
  ASSERT_EQ(named.exitCode, 0) << named.err;
  EXPECT_EQ(cv::imread(Path("sheet.png")).size(), sheet.size());
}

// --- bad input -----------------------------------------------------------

struct BadInput {
  const char* name;
  std::vector<std::string> args;  // "@x" is the file x of the fixture, "OUT" the output
  const char* message;
  int exitCode;
  bool withoutFfmpeg = false;
};

void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

class BadInputTest : public CommandTest, public ::testing::WithParamInterface<BadInput> {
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

  std::vector<std::string> Expand(const std::vector<std::string>& args, const std::string& out) {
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
    for (const std::string& arg : c.args) args.push_back(arg.rfind("OUT", 0) == 0 ? "OUT" : arg);
    const RunResult result = Run(Expand(args, out), setup);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(result.err.rfind("erasefx: ", 0), 0u) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    if (existing) {
      EXPECT_EQ(ReadText(out), "keep");
      EXPECT_EQ(FolderEntries(Path("out")), std::vector<std::string>{"result" + extension});
      fs::remove(out);
    } else {
      EXPECT_TRUE(FolderEntries(Path("out")).empty()) << FolderEntries(Path("out")).front();
    }
  }
}

std::vector<std::string> RenderArgs(const std::string& transition, const std::string& from,
                                    const std::string& to, const std::string& out,
                                    std::vector<std::string> more = {"--frames", "3"}) {
  std::vector<std::string> args{"render", transition, "--from", from, "--to", to, "-o", out};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

const BadInput kBadInputs[] = {
    {"MissingFile", RenderArgs("Erase", "@missing.png", "@b.png", "OUT.png", {"--at", "0.5"}), "cannot read", 1},
    {"NotAPicture", RenderArgs("Erase", "@garbage.png", "@b.png", "OUT.png", {"--at", "0.5"}), "cannot read", 1},
    {"UnknownTransition", RenderArgs("Nope", "@a.y4m", "@b.y4m", "OUT.y4m"), "unknown transition", 2},
    {"DifferentSizes", RenderArgs("Erase", "@a.y4m", "@small.y4m", "OUT.y4m"), "differ in size", 1},
    {"StillAndClipOfDifferentSizes", RenderArgs("Erase", "@small.y4m", "@a.png", "OUT.y4m"), "differ in size", 1},
    {"ChromaNot420", RenderArgs("Erase", "@c422.y4m", "@a.y4m", "OUT.y4m"), "4:2:0", 1},
    {"TruncatedFrame", RenderArgs("Erase", "@cut.y4m", "@a.y4m", "OUT.y4m"), "truncated frame 1", 1},
    {"ClipShorterThanFrames", RenderArgs("Erase", "@a.y4m", "@short.y4m", "OUT.y4m"), "3 are needed", 1},
    {"OneFrame", RenderArgs("Erase", "@a.y4m", "@b.y4m", "OUT.y4m", {"--frames", "1"}), "--frames", 2},
    {"ManyFramesIntoOnePicture", RenderArgs("Erase", "@a.y4m", "@b.y4m", "OUT.png"), "pattern", 2},
    {"BadPattern", RenderArgs("Erase", "@a.y4m", "@b.y4m", "OUT%s.png"), "%d", 2},
    {"BothAtAndFrames", RenderArgs("Erase", "@a.y4m", "@b.y4m", "OUT.y4m", {"--frames", "3", "--at", "1"}),
     "excludes", 2},
    {"UnknownOption", RenderArgs("Erase", "@a.y4m", "@b.y4m", "OUT.y4m", {"--frames", "3", "--speed"}),
     "--speed", 2},
    {"UnknownFormat", RenderArgs("Erase", "@a.y4m", "@b.y4m", "OUT.y4m", {"--frames", "3", "--format", "hsv"}),
     "hsv", 2},
    {"MissingPlugin",
     RenderArgs("Erase", "@a.y4m", "@b.y4m", "OUT.y4m", {"--frames", "3", "--plugin", "/nonexistent/lib.so"}),
     "cannot load", 1},
    {"FirstClipShorterThanOverlap",
     {"splice", "@short.y4m", "@b.y4m", "--transition", "Erase", "--overlap", "3", "-o", "OUT.y4m"},
     "fewer than the overlap", 1},
    {"SecondClipShorterThanOverlap",
     {"splice", "@a.y4m", "@short.y4m", "--transition", "Erase", "--overlap", "3", "-o", "OUT.y4m"},
     "fewer than the overlap", 1},
    {"SpliceOfAStill", {"splice", "@a.png", "@b.y4m", "--transition", "Erase", "--overlap", "3", "-o", "OUT.y4m"},
     "still picture", 2},
    {"SpliceTruncatedClip", {"splice", "@a.y4m", "@cut.y4m", "--transition", "Erase", "--overlap", "2", "-o",
                             "OUT.y4m"}, "truncated frame", 1},
    {"FfmpegMissing", RenderArgs("Erase", "@a.y4m", "@b.y4m", "OUT.mkv"), "ffmpeg", 1, true},
};

INSTANTIATE_TEST_SUITE_P(Command, BadInputTest, ::testing::ValuesIn(kBadInputs),
                         [](const auto& info) { return std::string(info.param.name); });

// A record without the renderer asked for is refused, not called.
TEST_F(CommandTest, MissingRendererIsRefused) {
  std::optional<int32_t> lacking;
  for (int32_t i = 0; i < Plugin().getTransCount() && !lacking; ++i)
    if (Record(i).yuvEntry == nullptr) lacking = i;
  if (!lacking) GTEST_SKIP() << "every record has a planar renderer";
  WriteClip(Path("a.y4m"), 16, 8, 2, 1);
  const RunResult result = Run(RenderArgs(std::to_string(*lacking), Path("a.y4m"), Path("a.y4m"), Path("o.y4m")));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("has no planar (yuv) renderer"), std::string::npos) << result.err;
  EXPECT_FALSE(fs::exists(Path("o.y4m")));
}

// --- other containers through ffmpeg --------------------------------------

bool HaveFfmpeg() {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':'))
    if (!folder.empty() && access((folder + "/ffmpeg").c_str(), X_OK) == 0) return true;
  return false;
}

TEST_F(CommandTest, ContainersGoThroughFfmpeg) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  WriteClip(Path("a.y4m"), 64, 36, 4, 1);
  WriteClip(Path("b.y4m"), 64, 36, 4, 2);
  const RunResult encoded = Run(RenderArgs("Erase", Path("a.y4m"), Path("b.y4m"), Path("x.mkv"), {"--frames", "4"}));
  ASSERT_EQ(encoded.exitCode, 0) << encoded.err;
  ASSERT_TRUE(fs::exists(Path("x.mkv")));

  const RunResult decoded = Run(RenderArgs("Erase", Path("x.mkv"), Path("b.y4m"), Path("back.y4m"), {"--frames", "4"}));
  ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
  const Clip back = ReadClip(Path("back.y4m"));
  EXPECT_EQ(back.frames.size(), 4u);
  EXPECT_NE(back.header.find("W64 H36"), std::string::npos) << back.header;

  const RunResult spliced = Run({"splice", Path("x.mkv"), Path("b.y4m"), "--transition", "Erase", "--overlap", "2",
                                 "-o", Path("s.y4m")});
  ASSERT_EQ(spliced.exitCode, 0) << spliced.err;
  EXPECT_EQ(ReadClip(Path("s.y4m")).frames.size(), 4u + 4u - 2u);
}

}  // namespace
}  // namespace erasefx::testing
