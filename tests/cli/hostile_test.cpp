// The erasefx command as careless and hostile users try it: every write
// failure, every way of writing over an input, limits on threads and
// memory, malformed edit lists and pass-through options. Each case says how
// it must end: refused with which words, or written and equal to what.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "tests/cli/command_runner.h"

namespace erasefx::testing {
namespace {

namespace fs = std::filesystem;

// The sanitizers' settings the tests run under, with `more` added.
std::string SanitizerOptions(const std::string& more) {
  const char* given = std::getenv("ASAN_OPTIONS");
  return "ASAN_OPTIONS=" + (given && *given ? std::string(given) + ":" : "") + more;
}

// The command refused the run: its status, one line naming the cause.
void ExpectRefused(const RunResult& result, int exitCode, const std::string& words) {
  EXPECT_EQ(result.exitCode, exitCode) << result.err;
  EXPECT_NE(result.err.find(words), std::string::npos) << result.err;
  EXPECT_EQ(result.err.rfind("erasefx: ", 0), 0u) << result.err;
}

// No file of the run is left: neither the output nor a temporary one.
void ExpectNothingLeft(const std::string& folder) {
  EXPECT_TRUE(FolderEntries(folder).empty()) << FolderEntries(folder).front();
}

// --- a full disk -------------------------------------------------------------

struct FullDisk {
  const char* name;
  const char* extension;
  bool sound;
  // The disk's size: below the pictures alone, or room for the pictures but
  // not for the second file that adds the sound.
  const char* size;
};

void PrintTo(const FullDisk& c, std::ostream* os) { *os << c.name; }

class FullDiskTest : public CommandTest,
                     public ::testing::WithParamInterface<FullDisk> {
 protected:
  void TearDown() override {
    if (mounted_) umount2(disk_.c_str(), MNT_DETACH);
    CommandTest::TearDown();
  }
  // A tmpfs of `size` at `disk_`; false (the test is skipped, said) where
  // mounting is not allowed.
  bool MountDisk(const std::string& size) {
    disk_ = Path("disk");
    fs::create_directory(disk_);
    mounted_ =
        mount("tmpfs", disk_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    if (!mounted_)
      std::fprintf(stderr, "full-disk case skipped: cannot mount a tmpfs (%s)\n",
                   std::strerror(errno));
    return mounted_;
  }

  std::string disk_;
  bool mounted_ = false;
};

TEST_P(FullDiskTest, FailsWithTheSystemsReasonAndLeavesNoOutput) {
  const FullDisk& c = GetParam();
  if (!HaveFfmpegTools()) GTEST_SKIP() << "ffmpeg is not installed";
  if (!MountDisk(c.size)) GTEST_SKIP() << "cannot mount a tmpfs here";
  for (int i = 1; i <= 3; ++i)
    MakeClip(Path("l" + std::to_string(i) + ".mp4"), "320x240", "25", 2,
             c.sound ? 300 * i : 0);
  const std::string out = disk_ + "/out" + c.extension;
  std::vector<std::string> args{"splice",       Path("l1.mp4"),
                                Path("l2.mp4"), Path("l3.mp4"),
                                "--transition", "Push",
                                "--overlap",    "1s",
                                "-o",           out};
  if (!c.sound) args.push_back("--no-audio");
  const RunResult result = Run(args);
  ExpectRefused(result, 1, "cannot write " + out + ": No space left on device");
  EXPECT_EQ(result.err.find("/."), std::string::npos)
      << "names a temporary file: " << result.err;
  ExpectNothingLeft(disk_);
}

const FullDisk kFullDisks[] = {
    {"Mp4", ".mp4", false, "64k"},
    {"Mkv", ".mkv", false, "64k"},
    {"Mp4WithSound", ".mp4", true, "64k"},
    {"MkvWithSound", ".mkv", true, "64k"},
    {"Mp4RoomForThePicturesOnly", ".mp4", true, "200k"},
    {"Y4m", ".y4m", false, "64k"},
};

INSTANTIATE_TEST_SUITE_P(Command, FullDiskTest, ::testing::ValuesIn(kFullDisks),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

// Reading an output back never refuses a whole one: every common container
// holds the frames written, streams listed twice in programs (MPEG-TS)
// included.
TEST_F(CommandTest, EveryCommonContainerReadsBackWhole) {
  if (!HaveFfmpegTools()) GTEST_SKIP() << "ffmpeg is not installed";
  WriteClip(Path("a.y4m"), 64, 36, 12, 1);
  WriteClip(Path("b.y4m"), 64, 36, 12, 2);
  for (const char* extension :
       {".mp4", ".mkv", ".mov", ".webm", ".avi", ".ts", ".gif"}) {
    SCOPED_TRACE(extension);
    const std::string out = Path(std::string("o") + extension);
    const RunResult result =
        Run({"splice", Path("a.y4m"), Path("b.y4m"), "--transition", "Push",
             "--overlap", "4", "-q", "-o", out});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(CountedFrames(out), 20);
  }
}

// A reader that goes away is a write failure too, with its reason.
TEST_F(CommandTest, ClosedPipeOnStandardOutputFails) {
  WriteClip(Path("a.y4m"), 64, 36, 40, 1);
  WriteClip(Path("b.y4m"), 64, 36, 40, 2);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  RunSetup setup;
  setup.stdoutPath = "/proc/self/fd/" + std::to_string(ends[1]);
  setup.stdoutFlags = O_WRONLY;
  const RunResult result =
      Run({"splice", Path("a.y4m"), Path("b.y4m"), "--transition", "Erase",
           "--overlap", "4", "-o", "-"},
          setup);
  close(ends[1]);
  ExpectRefused(result, 1, "cannot write standard output: Broken pipe");
}

// --- writing over an input ---------------------------------------------------

TEST_F(CommandTest, StandardOutputOntoAnInputIsRefused) {
  WriteClip(Path("in.y4m"), 32, 18, 12, 1);
  WriteClip(Path("b.y4m"), 32, 18, 12, 2);
  const std::string before = ReadText(Path("in.y4m"));
  const struct {
    const char* name;
    int flags;  // 1<>in.y4m, >>in.y4m
    bool inputFirst;
  } routes[] = {{"read-write", O_RDWR, true},
                {"append", O_WRONLY | O_APPEND, false}};
  for (const auto& route : routes) {
    SCOPED_TRACE(route.name);
    RunSetup setup;
    setup.stdoutPath = Path("in.y4m");
    setup.stdoutFlags = route.flags;
    const std::string first = Path(route.inputFirst ? "in.y4m" : "b.y4m");
    const std::string second = Path(route.inputFirst ? "b.y4m" : "in.y4m");
    const RunResult result = Run({"splice", first, second, "--transition", "push",
                                  "--overlap", "10", "-o", "-"},
                                 setup);
    ExpectRefused(result, 2,
                  "the output on standard output is the input " + Path("in.y4m"));
    EXPECT_EQ(ReadText(Path("in.y4m")), before);
  }
}

// --- threads -------------------------------------------------------------------

TEST_F(CommandTest, ThreadCountsSayTheirRealBound) {
  WriteClip(Path("a.y4m"), 32, 18, 4, 1);
  WriteClip(Path("b.y4m"), 32, 18, 4, 2);
  for (const char* count : {"0", "1025", "2147483648", "-1", "4x", "1e3"}) {
    SCOPED_TRACE(count);
    ExpectRefused(Run(RenderArgs("Erase", Path("a.y4m"), Path("b.y4m"),
                                 Path("o.y4m"),
                                 {"--frames", "3", "--threads", count})),
                  2, "--threads: must be a whole number from 1 to 1024");
  }
}

// Threads the system will not give end the run cleanly: a message, status
// 1, and no file left. The limit on processes binds only other users than
// root, so the command runs as nobody when the test runs as root.
TEST_F(CommandTest, ThreadsThatCannotStartEndTheRunCleanly) {
  if (access("/usr/bin/prlimit", X_OK) != 0 || access("/usr/bin/setpriv", X_OK) != 0)
    GTEST_SKIP() << "needs prlimit and setpriv (util-linux)";
  fs::permissions(dir_, fs::perms::all);
  const std::string out = Path("out");
  fs::create_directory(out);
  fs::permissions(out, fs::perms::all);
  WriteClip(Path("a.y4m"), 32, 18, 40, 1);
  WriteClip(Path("b.y4m"), 32, 18, 40, 2);
  RunSetup setup;
  if (geteuid() == 0) {
    setup.wrapper = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                     "--clear-groups"};
    // The user the limit holds for may not reach the build tree (a folder
    // only root may enter): it runs a copy of the command and its libraries
    // in the test's own folder.
    const fs::path copy = Path("command");
    const fs::path built = fs::path(ERASEFX_COMMAND_PATH);
    fs::create_directories(copy / "bin");
    fs::create_directories(copy / "lib");
    fs::copy_file(built, copy / "bin" / built.filename());
    for (const auto& entry :
         fs::directory_iterator(built.parent_path().parent_path() / "lib"))
      if (entry.is_regular_file() &&
          entry.path().filename().string().find(".so") != std::string::npos)
        fs::copy_file(entry.path(), copy / "lib" / entry.path().filename());
    for (const fs::path& folder : {copy, copy / "bin", copy / "lib"})
      fs::permissions(folder, fs::perms::all);
    setup.command = (copy / "bin" / built.filename()).string();
    setup.environment.push_back("LD_LIBRARY_PATH=" + (copy / "lib").string());
  } else {
    setup.wrapper = {"/usr/bin/env"};
  }
  // The leak checker needs a thread of its own at the end.
  setup.environment.push_back(SanitizerOptions("detect_leaks=0"));
  const std::vector<std::string> wrapper = setup.wrapper;
  const struct {
    const char* name;
    const char* limit;  // processes and threads of the user
    std::vector<std::string> args;
    const char* words;
  } cases[] = {
      // The main thread, the signal watcher and one more: the workers
      // cannot start.
      {"render workers", "--nproc=3",
       RenderArgs("Erase", Path("a.y4m"), Path("b.y4m"), out + "/r.y4m",
                  {"--frames", "20", "--threads", "8"}),
       "cannot start 9 threads"},
      {"splice workers",
       "--nproc=3",
       {"splice", Path("a.y4m"), Path("b.y4m"), "--transition", "Erase", "--overlap",
        "10", "--threads", "8", "-o", out + "/s.y4m"},
       "give fewer with --threads"},
      // The pipeline's threads start; the one Wind draws each frame on
      // does not.
      {"a frame's own thread", "--nproc=4",
       RenderArgs("Wind", Path("a.y4m"), Path("b.y4m"), out + "/w.y4m",
                  {"--frames", "20", "--threads", "1"}),
       "cannot start a thread to draw a frame"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setup.wrapper = wrapper;
    setup.wrapper.insert(setup.wrapper.end(), {"/usr/bin/prlimit", c.limit});
    const RunResult result = Run(c.args, setup);
    ExpectRefused(result, 1, c.words);
    ExpectNothingLeft(out);
  }
}

// --- edit lists and command lines -------------------------------------------

// A splice the command refuses before it reads a frame or takes memory for
// the overlap: one line naming the cause, no file left. The clips: a.y4m
// and b.y4m of 50 frames (2 s at 25 fps).
struct HostileSplice {
  // An edit list of the clips, given with --edl and an overlap of 4; LIST in
  // `words` stands for the list's own path.
  HostileSplice(const char* name, const char* list, const char* words, int exitCode)
      : name(name), list(list), words(words), exitCode(exitCode) {}
  // These options after the clips on the command line; OUTDIR in them
  // stands for the output's folder.
  HostileSplice(const char* name, std::vector<std::string> options,
                const char* words, int exitCode, const char* extension = ".y4m")
      : name(name),
        options(std::move(options)),
        words(words),
        exitCode(exitCode),
        extension(extension) {}

  const char* name;
  const char* list = nullptr;  // JSON, or null
  std::vector<std::string> options;
  const char* words;
  int exitCode;
  const char* extension = ".y4m";
};

void PrintTo(const HostileSplice& c, std::ostream* os) { *os << c.name; }

// `text` with every `name` in it replaced by `value`.
std::string Replaced(std::string text, const std::string& name,
                     const std::string& value) {
  for (size_t at; (at = text.find(name)) != std::string::npos;)
    text.replace(at, name.size(), value);
  return text;
}

class HostileSpliceTest : public CommandTest,
                          public ::testing::WithParamInterface<HostileSplice> {};

TEST_P(HostileSpliceTest, IsRefusedWithTheReasonBeforeAnyWork) {
  const HostileSplice& c = GetParam();
  if (std::string(c.extension) != ".y4m" && !HaveFfmpegTools())
    GTEST_SKIP() << "ffmpeg is not installed";
  WriteClip(Path("a.y4m"), 32, 18, 50, 1);
  WriteClip(Path("b.y4m"), 32, 18, 50, 2);
  fs::create_directory(Path("out"));
  const std::string list = Path("list.json");
  std::vector<std::string> args{"splice"};
  if (c.list != nullptr) {
    std::ofstream(list) << c.list;
    args.insert(args.end(),
                {"--edl", list, "--transition", "Erase", "--overlap", "4"});
  } else {
    args.insert(args.end(), {Path("a.y4m"), Path("b.y4m"), "--transition", "Erase"});
  }
  args.insert(args.end(), {"-o", Path("out/o") + c.extension});
  for (const std::string& option : c.options)
    args.push_back(Replaced(option, "OUTDIR", Path("out")));
  const auto started = std::chrono::steady_clock::now();
  const RunResult result = Run(args);
  ExpectRefused(result, c.exitCode, Replaced(c.words, "LIST", list));
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  // Refused before any frame is read or memory is taken for the overlap.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  ExpectNothingLeft(Path("out"));
}

const auto kCaseName = [](const auto& info) { return std::string(info.param.name); };

// Edit lists.
const HostileSplice kHostileLists[] = {
    {"UnknownClipKey",
     R"({"clips": [{"file": "a.y4m", "start": "1s"}, {"file": "b.y4m"}]})",
     "LIST: clips[0].start is not a key of a clip", 2},
    {"MisspeltOffset",
     R"({"clips": [{"file": "a.y4m"}, {"file": "b.y4m"}], "junctions": [{"offest": "1s"}]})",
     "LIST: junctions[0].offest is not a key of a junction", 2},
    {"EasingForEase",
     R"({"clips": [{"file": "a.y4m"}, {"file": "b.y4m"}], "junctions": [{"easing": "in-quad"}]})",
     "LIST: junctions[0].easing is not a key", 2},
    {"TopLevelRate",
     R"({"clips": [{"file": "a.y4m"}, {"file": "b.y4m"}], "fps": 30})",
     "LIST: fps is not a key of an edit list", 2},
    {"MisspeltJunctions",
     R"({"clips": [{"file": "a.y4m"}, {"file": "b.y4m"}], "junction": [{"duration": "4f"}]})",
     "LIST: junction is not a key of an edit list", 2},
    {"OutBeyondTheClip",
     R"({"clips": [{"file": "a.y4m", "out": "9s"}, {"file": "b.y4m"}]})",
     "LIST: clips[0].out 9s (frame 225) is past the end of", 2},
    {"InBeyondTheClip",
     R"({"clips": [{"file": "a.y4m"}, {"file": "b.y4m", "in": 60}]})",
     "LIST: clips[1].in 60 (frame 1500) is past the end of", 2},
    {"OutBeforeIn",
     R"({"clips": [{"file": "a.y4m", "in": "1s", "out": "0.5s"}, {"file": "b.y4m"}]})",
     "LIST: clips[0].out 0.5s (frame 13) is not after LIST: clips[0].in 1s (frame "
     "25)",
     2},
    {"OutAtZero",
     R"({"clips": [{"file": "a.y4m", "out": "0f"}, {"file": "b.y4m"}]})",
     "LIST: clips[0].out 0f (frame 0) is not after the clip's start", 2},
    {"NegativeDuration",
     R"({"clips": [{"file": "a.y4m"}, {"file": "b.y4m"}], "junctions": [{"duration": "-1s"}]})",
     "LIST: junctions[0].duration needs seconds (1.5s) or frames (45f), not \"-1s\"",
     2},
    {"DurationOfOneFrame",
     R"({"clips": [{"file": "a.y4m"}, {"file": "b.y4m"}], "junctions": [{"duration": "1f"}]})",
     "LIST: junctions[0].duration must be at least 2 frames", 2},
    {"HugeDuration",
     R"({"clips": [{"file": "a.y4m"}, {"file": "b.y4m"}], "junctions": [{"duration": 1e308}]})",
     "has 50 frames, fewer than the overlap of 2147483647", 1},
    {"CutShorterThanTheOverlap",
     R"({"clips": [{"file": "a.y4m", "in": "10f", "out": "12f"}, {"file": "b.y4m"}]})",
     "has 2 frames, fewer than the overlap of 4", 1},
    {"OffsetPastTheCut",
     R"({"clips": [{"file": "a.y4m", "out": "20f"}, {"file": "b.y4m"}],
         "junctions": [{"offset": "18f"}]})",
     "LIST: junctions[0].offset 18f starts the transition at frame 18", 2},
    {"UnknownTransition",
     R"({"clips": [{"file": "a.y4m"}, {"file": "b.y4m"}], "junctions": [{"transition": "Nope"}]})",
     "LIST: junctions[0].transition: unknown transition \"Nope\"", 2},
    {"UnknownEase",
     R"({"clips": [{"file": "a.y4m"}, {"file": "b.y4m"}], "junctions": [{"ease": "bounce"}]})",
     "LIST: junctions[0].ease: unknown ease \"bounce\" (one of linear,", 2},
    {"FileNameWithNul",
     R"({"clips": [{"file": "a.y4m\u0000.png"}, {"file": "b.y4m"}]})",
     "LIST: clips[0].file holds a NUL character", 2},
    {"ValueOfTheWrongType",
     R"({"clips": [{"file": "a.y4m", "in": true}, {"file": "b.y4m"}]})",
     "LIST: clips[0].in must be a string or a number", 2},
    {"ClipThatIsNoObject", R"({"clips": ["a.y4m", {"file": "b.y4m"}]})",
     "LIST: clips[0] must be an object", 2},
    {"ListThatIsNoObject", R"(["a.y4m", "b.y4m"])", "LIST must be an object", 2},
    {"JunctionsOfTheWrongCount",
     R"({"clips": [{"file": "a.y4m"}, {"file": "b.y4m"}, {"file": "a.y4m"}],
         "junctions": [{}, {}, {}]})",
     "\"junctions\" needs one junction for all, or one per junction (2)", 2},
};

INSTANTIATE_TEST_SUITE_P(EditList, HostileSpliceTest,
                         ::testing::ValuesIn(kHostileLists), kCaseName);

// Command lines.
const HostileSplice kHostileLines[] = {
    {"HugeOverlap",
     {"--overlap", "40000000"},
     "has 50 frames, fewer than the overlap of 40000000",
     1},
    {"LargestOverlap",
     {"--overlap", "2147483647"},
     "fewer than the overlap of 2147483647",
     1},
    {"OverlapOfAnAge",
     {"--overlap", "1e30s"},
     "fewer than the overlap of 2147483647",
     1},
    {"OverlapPastAnInt",
     {"--overlap", "2147483648"},
     "fewer than the overlap of 2147483647",
     1},
    {"NegativeOverlap", {"--overlap", "-3"}, "--overlap needs seconds", 2},
    {"NotANumberOverlap", {"--overlap", "nan"}, "--overlap needs seconds", 2},
    {"OverlapOfOneFrame",
     {"--overlap", "1f"},
     "--overlap must be at least 2 frames",
     2},
    {"OffsetPastTheClip",
     {"--overlap", "4", "--offset", "1e300"},
     "--offset 1e300 starts the transition",
     2},
    {"Threads", {"--overlap", "4", "--threads", "2147483648"}, "from 1 to 1024", 2},
    // Pass-through options: encoder settings only, one output only.
    {"RateCap",
     {"--overlap", "4", "--ffmpeg-output-args", "-fpsmax 5"},
     "-fpsmax would change the streams erasefx writes itself",
     2,
     ".mkv"},
    {"SecondOutput",
     {"--overlap", "4", "--ffmpeg-output-args", "-y OUTDIR/extra.mp4"},
     "-y is not an encoder option erasefx passes on",
     2,
     ".mkv"},
    {"BareOutputName",
     {"--overlap", "4", "--ffmpeg-output-args", "-g 12 OUTDIR/extra.mp4"},
     "is not an option: erasefx writes one output",
     2,
     ".mkv"},
    {"VideoCodecCopy",
     {"--overlap", "4", "--ffmpeg-output-args", "-c:v copy"},
     "-c:v would change the streams",
     2,
     ".mkv"},
    {"EveryStreamsCodec",
     {"--overlap", "4", "--ffmpeg-output-args", "-c copy"},
     "-c would change the streams",
     2,
     ".mkv"},
    {"ValueMissing",
     {"--overlap", "4", "--ffmpeg-output-args", "-b:v"},
     "-b:v needs a value",
     2,
     ".mkv"},
    {"StreamSelection",
     {"--overlap", "4", "--ffmpeg-output-args", "-b:s 1k"},
     "-b:s is not an encoder option",
     2,
     ".mkv"},
    {"TimeCut",
     {"--overlap", "4", "--ffmpeg-output-args", "-to 1"},
     "-to would change the streams",
     2,
     ".mkv"},
};

INSTANTIATE_TEST_SUITE_P(CommandLine, HostileSpliceTest,
                         ::testing::ValuesIn(kHostileLines), kCaseName);

// --- links and FIFOs as the output ---------------------------------------------

// Everything written into a FIFO while the command runs, read on a thread
// of its own that never blocks on a writer that does not come.
class FifoReader {
 public:
  explicit FifoReader(const std::string& path)
      : fd_(open(path.c_str(), O_RDONLY | O_NONBLOCK)),
        thread_([this] { Read(); }) {}
  std::string Finish() {
    done_ = true;
    thread_.join();
    close(fd_);
    return bytes_;
  }

 private:
  void Read() {
    char buffer[65536];
    for (;;) {
      const bool last = done_;
      ssize_t got;
      while ((got = read(fd_, buffer, sizeof(buffer))) > 0)
        bytes_.append(buffer, static_cast<size_t>(got));
      if (last) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  int fd_;
  std::atomic<bool> done_{false};
  std::string bytes_;
  std::thread thread_;
};

// A link given as -o is written through: the file it names is replaced in
// its own folder and the link stays. A FIFO is written, not replaced. Both
// hold what a plain file would.
TEST_F(CommandTest, LinksAndFifosAreWrittenThrough) {
  WriteClip(Path("a.y4m"), 32, 18, 12, 1);
  WriteClip(Path("b.y4m"), 32, 18, 12, 2);
  fs::create_directories(Path("real"));
  fs::create_directories(Path("links"));
  std::vector<std::string> extensions{".y4m"};
  if (HaveFfmpegTools()) extensions.push_back(".mkv");
  for (const std::string& extension : extensions) {
    SCOPED_TRACE(extension);
    const auto splice = [&](const std::string& out) {
      return Run({"splice", Path("a.y4m"), Path("b.y4m"), "--transition", "Push",
                  "--overlap", "5", "-q", "-o", out});
    };
    // A container's bytes differ run to run (its identifiers); its
    // pictures do not.
    const auto content = [&](const std::string& path) {
      std::string pictures;
      if (extension == ".y4m") return ReadText(path);
      RunTool({"ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-"},
              &pictures);
      return pictures;
    };
    const std::string plain = Path("plain" + extension);
    ASSERT_EQ(splice(plain).exitCode, 0);
    const std::string reference = content(plain);
    ASSERT_FALSE(reference.empty());

    const std::string target = Path("real/t" + extension);
    const std::string link = Path("links/l" + extension);
    std::ofstream(target) << "old";
    fs::create_symlink("../real/t" + extension, link);
    const RunResult linked = splice(link);
    EXPECT_EQ(linked.exitCode, 0) << linked.err;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(content(target) == reference);
    EXPECT_EQ(FolderEntries(Path("links")),
              std::vector<std::string>{"l" + extension});
    EXPECT_EQ(FolderEntries(Path("real")),
              std::vector<std::string>{"t" + extension});
    fs::remove(link);
    fs::remove(target);

    const std::string fifo = Path("f" + extension);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    FifoReader reader(fifo);
    const RunResult piped = splice(fifo);
    const std::string bytes = reader.Finish();
    EXPECT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
    const std::string copy = Path("copy" + extension);
    std::ofstream(copy, std::ios::binary) << bytes;
    EXPECT_TRUE(content(copy) == reference);
    fs::remove(fifo);
  }
}

// --- memory --------------------------------------------------------------------

// The process `pid` and all its descendants.
std::vector<pid_t> ProcessTree(pid_t pid) {
  std::vector<pid_t> tree{pid};
  for (size_t i = 0; i < tree.size(); ++i) {
    const std::string tasks = "/proc/" + std::to_string(tree[i]) + "/task";
    std::error_code error;
    for (const auto& task : fs::directory_iterator(tasks, error)) {
      std::istringstream children(ReadText(task.path().string() + "/children"));
      for (pid_t child; children >> child;) tree.push_back(child);
    }
  }
  return tree;
}

// Resident memory in kB, 0 for a process that is gone.
long ResidentKb(pid_t pid) {
  std::istringstream status(ReadText("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// The highest sum of resident memory over the command and its children
// (the ffmpeg decoders) while it runs.
long PeakTreeKb(const std::function<RunResult(const RunSetup&)>& run) {
  long peak = 0;
  RunSetup setup;
  // Under the address checker freed frames wait in its quarantine, which
  // grows with the work done whatever is held; kept small here.
  setup.environment = {SanitizerOptions("quarantine_size_mb=1")};
  setup.whileRunning = [&](pid_t pid) {
    long sum = 0;
    for (pid_t process : ProcessTree(pid)) sum += ResidentKb(process);
    peak = std::max(peak, sum);
  };
  EXPECT_EQ(run(setup).exitCode, 0);
  return peak;
}

// Only two clips are ever in use at a junction, so only two decoders run,
// whatever the number of clips.
TEST_F(CommandTest, MemoryDoesNotGrowWithTheClipCount) {
  if (!HaveFfmpegTools()) GTEST_SKIP() << "ffmpeg is not installed";
  std::vector<std::string> clips;
  for (int i = 0; i < 6; ++i) {
    clips.push_back(Path("c" + std::to_string(i) + ".mp4"));
    MakeClip(clips.back(), "640x360", "25", 2, 0);
  }
  const auto splice = [&](size_t count) {
    std::vector<std::string> args{"splice"};
    args.insert(args.end(), clips.begin(), clips.begin() + static_cast<long>(count));
    args.insert(args.end(), {"--transition", "Push", "--overlap", "10", "-q", "-o",
                             Path("out.y4m")});
    return PeakTreeKb([&](const RunSetup& setup) { return Run(args, setup); });
  };
  const long two = splice(2);
  const long six = splice(6);
  std::printf(
      "peak resident memory of the process tree: %ld MB for 2 clips, %ld MB "
      "for 6\n",
      two / 1024, six / 1024);
  EXPECT_GT(two, 0);
  EXPECT_LE(six, two * 5 / 4);
}

// --- conversions asked for or said ---------------------------------------------

// Each input and what the command says of it: a note for what it does on
// its own, a sentence of its own for what it cannot take.
TEST_F(CommandTest, ConversionsAreSaidAndNonVideoIsRefused) {
  if (!HaveFfmpegTools()) GTEST_SKIP() << "ffmpeg is not installed";
  MakeClip(Path("plain.mp4"), "320x240", "25", 1, 0);
  MakeClip(Path("sound.m4a"), "320x240", "25", 1, 440, {"-vn"});
  MakeClip(Path("interlaced.mp4"), "320x240", "25", 1, 0,
           {"-vf", "setfield=tff", "-flags", "+ildct+ilme"});
  MakeClip(Path("varying.mp4"), "320x240", "25", 2, 0,
           {"-vf", "setpts='if(lt(N,10),N,N*2)/25/TB'", "-vsync", "vfr"});
  ASSERT_EQ(RunTool({"ffmpeg", "-v", "error", "-y", "-i", Path("plain.mp4"), "-c",
                     "copy", "-metadata:s:v:0", "rotate=90", Path("turned.mp4")}),
            0);
  {
    std::ofstream text(Path("notes.txt"));
    for (int i = 0; i < 60; ++i) text << "a line of plain text, not a picture\n";
  }
  const struct {
    const char* name;
    const char* from;
    std::vector<std::string> more;
    const char* words;
    int exitCode;
  } cases[] = {
      {"sound only",
       "sound.m4a",
       {"--at", "0.5", "-o", "o.png"},
       "sound.m4a holds no video, only sound: give a clip or a picture",
       1},
      {"text",
       "notes.txt",
       {"--at", "0.5", "-o", "o.png"},
       "notes.txt is text, not a clip or a picture",
       1},
      {"rotation",
       "turned.mp4",
       {"--at", "0.5", "--fit", "-o", "o.png"},
       "turned.mp4 is stored turned (display rotation 90 degrees); it is turned "
       "upright "
       "as it is decoded, to 240x320",
       0},
      {"variable rate",
       "varying.mp4",
       {"--at", "0.5", "-o", "o.png"},
       "varying.mp4's frame rate varies (13.02 fps on average); its frames are made "
       "constant at 25 fps",
       0},
      {"interlace",
       "interlaced.mp4",
       {"--frames", "3", "-o", "o.mkv"},
       "the inputs are interlaced; their fields are drawn together as whole frames",
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"render",     "Erase", "--from",
                                  Path(c.from), "--to",  Path("plain.mp4"),
                                  "-q"};
    for (const std::string& more : c.more)
      args.push_back(more.rfind("o.", 0) == 0 ? Path(more) : more);
    const RunResult result = Run(args);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_NE(result.err.find(c.words), std::string::npos) << result.err;
  }
}

// The columns of row `row` of a picture brighter than mid grey: where a
// white clip was placed on black.
std::pair<int, int> BrightSpan(const std::string& picture, int row) {
  const cv::Mat image = cv::imread(picture, cv::IMREAD_GRAYSCALE);
  int first = -1, last = -1;
  for (int x = 0; x < image.cols; ++x)
    if (image.at<uint8_t>(row, x) > 128) {
      if (first < 0) first = x;
      last = x;
    }
  return {first, last};
}

// --fit places a clip by its shape on screen: a 720x576 anamorphic 16:9
// clip fills a square-pixel 1024x576 frame, a clip of tall pixels (3:4)
// shows 768 wide in the middle.
TEST_F(CommandTest, FitPlacesByTheShapeOnScreen) {
  if (!HaveFfmpegTools()) GTEST_SKIP() << "ffmpeg is not installed";
  const auto make = [&](const std::string& name, const std::string& colour,
                        const std::string& size, const std::string& pixels) {
    ASSERT_EQ(RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                       "color=" + colour + ":s=" + size + ":r=25:d=0.2", "-vf",
                       "setsar=" + pixels, Path(name)}),
              0);
  };
  make("square.mp4", "black", "1024x576", "1/1");
  make("wide.mp4", "white", "720x576", "64/45");
  make("tall.mp4", "white", "1024x576", "3/4");
  const struct {
    const char* to;
    std::pair<int, int> span;
  } cases[] = {{"wide.mp4", {0, 1023}}, {"tall.mp4", {128, 895}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    const RunResult result =
        Run({"render", "Erase", "--from", Path("square.mp4"), "--to", Path(c.to),
             "--at", "1", "--fit", "-o", Path("o.png")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("shape on screen"), std::string::npos) << result.err;
    EXPECT_EQ(BrightSpan(Path("o.png"), 288), c.span);
  }
}

// ffv1 takes odd sizes: the size is kept, not padded, and the pictures
// come back as they were drawn.
TEST_F(CommandTest, OddSizesAreKeptWhereTheCodecTakesThem) {
  if (!HaveFfmpegTools()) GTEST_SKIP() << "ffmpeg is not installed";
  WriteClip(Path("a.y4m"), 33, 19, 6, 1);
  WriteClip(Path("b.y4m"), 33, 19, 6, 2);
  const std::vector<std::string> splice{"splice",      Path("a.y4m"),
                                        Path("b.y4m"), "--transition",
                                        "Push",        "--overlap",
                                        "3",           "-q"};
  std::vector<std::string> lossless = splice;
  lossless.insert(lossless.end(), {"--codec", "ffv1", "-o", Path("o.mkv")});
  const RunResult encoded = Run(lossless);
  ASSERT_EQ(encoded.exitCode, 0) << encoded.err;
  EXPECT_EQ(encoded.err.find("padded"), std::string::npos) << encoded.err;
  EXPECT_EQ(StreamField(Path("o.mkv"), "v:0", "width"), "33");
  EXPECT_EQ(StreamField(Path("o.mkv"), "v:0", "height"), "19");
  std::vector<std::string> raw = splice;
  raw.insert(raw.end(), {"-o", Path("o.y4m")});
  ASSERT_EQ(Run(raw).exitCode, 0);
  ASSERT_EQ(RunTool({"ffmpeg", "-v", "error", "-y", "-i", Path("o.mkv"), "-f",
                     "yuv4mpegpipe", Path("back.y4m")}),
            0);
  EXPECT_TRUE(ReadClip(Path("back.y4m")).frames == ReadClip(Path("o.y4m")).frames);
}

}  // namespace
}  // namespace erasefx::testing
