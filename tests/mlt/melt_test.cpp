// Our MLT services driven as melt drives them: MLT's own "melt" producer
// reads melt's arguments (two y4m clips and a -mix, or two tracks and a
// -transition) and the frames are taken from it in yuv420p. Each mixed
// frame must equal, byte for byte, what `erasefx render --at` draws from the
// same two frames at the same progress. (The frames are taken from the
// producer: Debian's MLT 7.12 avformat consumer reads yuv420p frames with a
// misplaced V plane, so a file it writes cannot show them as they are.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <framework/mlt.h>

#include "host_layer/y4m.h"
#include "tests/support/plugin.h"

extern char** environ;

namespace erasefx::testing {
namespace {

namespace fs = std::filesystem;
using hosting::Yuv420;

constexpr int kWidth = 96, kHeight = 64;
constexpr int kClipFrames = 10, kMixFrames = 5;

// Runs a program with an argument vector, no shell, its output discarded.
int RunProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY,
                                   0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY,
                                   0);
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Frames with edges, gradients and chroma detail that change from frame to
// frame, so a frame taken from the wrong place or the wrong clip shows.
Yuv420 Picture(int clip, int frame) {
  Yuv420 picture = Yuv420::Blank(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      picture.y()[y * kWidth + x] = static_cast<uint8_t>(
          16 + (x * (3 + clip) + y * (5 - clip) + frame * 9) % 220);
  const int chroma = picture.chromaWidth() * picture.chromaHeight();
  for (int i = 0; i < chroma; ++i) {
    picture.u()[i] = static_cast<uint8_t>(16 + (i * 7 + clip * 50 + frame) % 224);
    picture.v()[i] =
        static_cast<uint8_t>(16 + (i * 13 + clip * 90 + frame * 3) % 224);
  }
  return picture;
}

hosting::Y4mStream Stream() {
  hosting::Y4mStream stream;
  stream.width = kWidth;
  stream.height = kHeight;
  stream.chroma = "420mpeg2";
  return stream;
}

void WriteClip(const fs::path& path, const std::vector<Yuv420>& frames) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  hosting::Y4mWriter writer(file, Stream(), path.string());
  for (const Yuv420& frame : frames) writer.Write(frame);
  std::fclose(file);
}

Yuv420 ReadFrame(const fs::path& path) {
  Yuv420 frame;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return frame;
  hosting::Y4mReader reader(file, path.string());
  reader.Next(frame);
  std::fclose(file);
  return frame;
}

// MLT with its own modules and ours: a folder of links to all of them, as
// the README tells a user to make.
class MltEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    folder_ =
        fs::temp_directory_path() / ("erasefx-mlt-" + std::to_string(getpid()));
    fs::create_directories(folder_ / "modules");
    for (const auto& entry : fs::directory_iterator(ERASEFX_MLT_SYSTEM_MODULES))
      if (entry.path().extension() == ".so")
        fs::create_symlink(entry.path(),
                           folder_ / "modules" / entry.path().filename());
    fs::create_symlink(ERASEFX_MLT_MODULE, folder_ / "modules" / "libmlterasefx.so");
    repository_ = mlt_factory_init((folder_ / "modules").c_str());
  }
  void TearDown() override {
    mlt_factory_close();
    fs::remove_all(folder_);
  }
  static mlt_repository repository_;
  static fs::path folder_;
};
mlt_repository MltEnvironment::repository_ = nullptr;
fs::path MltEnvironment::folder_;
const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new MltEnvironment);

std::string ServiceOf(int32_t index) {
  std::string name = "erasefx.";
  for (char16_t c : Record(index).name) {
    if (c == 0) break;
    name.push_back(c == u' ' ? '_' : static_cast<char>(std::tolower(int(c))));
  }
  return name;
}

// The frames melt makes of `args` at timeline frames `first` to `last`, in
// yuv420p.
std::vector<Yuv420> MeltFrames(const fs::path& folder, std::vector<std::string> args,
                               int first, int last) {
  mlt_profile profile = mlt_profile_init(nullptr);
  profile->width = kWidth;
  profile->height = kHeight;
  profile->frame_rate_num = 25;
  profile->frame_rate_den = 1;
  profile->progressive = 1;
  profile->sample_aspect_num = profile->sample_aspect_den = 1;
  profile->display_aspect_num = kWidth;
  profile->display_aspect_den = kHeight;
  profile->colorspace = 601;
  for (std::string& arg : args)
    if (arg.size() > 4 && arg.compare(arg.size() - 4, 4, ".y4m") == 0)
      arg = (folder / arg).string();
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<Yuv420> frames;
  mlt_producer producer = mlt_factory_producer(profile, "melt", argv.data());
  EXPECT_NE(producer, nullptr);
  for (int position = first; producer != nullptr && position <= last; ++position) {
    mlt_producer_seek(producer, position);
    mlt_frame frame = nullptr;
    mlt_service_get_frame(MLT_PRODUCER_SERVICE(producer), &frame, 0);
    mlt_image_format format = mlt_image_yuv420p;
    int width = kWidth, height = kHeight;
    uint8_t* image = nullptr;
    Yuv420 picture;
    if (mlt_frame_get_image(frame, &image, &format, &width, &height, 0) == 0 &&
        format == mlt_image_yuv420p && width == kWidth && height == kHeight) {
      picture = Yuv420::Blank(kWidth, kHeight);
      std::memcpy(picture.bytes.data(), image, picture.bytes.size());
    }
    frames.push_back(picture);
    mlt_frame_close(frame);
  }
  if (producer != nullptr) mlt_producer_close(producer);
  mlt_profile_close(profile);
  return frames;
}

class MeltTable : public ::testing::TestWithParam<int32_t> {
 protected:
  void SetUp() override {
    folder_ = MltEnvironment::folder_ / std::to_string(GetParam());
    fs::create_directories(folder_);
    std::vector<Yuv420> a, b;
    for (int i = 0; i < kClipFrames; ++i) {
      a.push_back(Picture(0, i));
      b.push_back(Picture(1, i));
    }
    WriteClip(folder_ / "a.y4m", a);
    WriteClip(folder_ / "b.y4m", b);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // What `erasefx render` draws from frame `fromFrame` of clip A and
  // `toFrame` of clip B at `progress` (of B and A when `fromB`).
  Yuv420 Command(int fromFrame, int toFrame, double progress,
                 const std::string& ease = "linear", bool fromB = false) {
    WriteClip(folder_ / "from.y4m", {Picture(fromB ? 1 : 0, fromFrame)});
    WriteClip(folder_ / "to.y4m", {Picture(fromB ? 0 : 1, toFrame)});
    char at[32];
    std::snprintf(at, sizeof at, "%.17g", progress);
    EXPECT_EQ(RunProgram({ERASEFX_CLI_PATH, "render", std::to_string(GetParam()),
                          "--from", (folder_ / "from.y4m").string(), "--to",
                          (folder_ / "to.y4m").string(), "--at", at, "--ease", ease,
                          "-o", (folder_ / "reference.y4m").string()}),
              0);
    return ReadFrame(folder_ / "reference.y4m");
  }

  // The mix of clip A's last kMixFrames frames with clip B's first, at
  // timeline frames kClipFrames - kMixFrames onwards, against the command.
  void ExpectMix(const std::vector<Yuv420>& mixed, const std::string& ease,
                 const std::string& what) {
    ASSERT_EQ(mixed.size(), size_t(kMixFrames)) << what;
    for (int step = 0; step < kMixFrames; ++step) {
      const Yuv420 expected = Command(kClipFrames - kMixFrames + step, step,
                                      step / double(kMixFrames - 1), ease);
      EXPECT_FALSE(mixed[step].bytes.empty()) << what << ", step " << step;
      EXPECT_TRUE(mixed[step].bytes == expected.bytes)
          << what << ": step " << step << " of " << ServiceOf(GetParam());
    }
  }

  fs::path folder_;
};

constexpr int kMixStart = kClipFrames - kMixFrames;
const std::string kLast = std::to_string(kClipFrames - 1);

TEST_P(MeltTable, AMixEqualsTheCommandAtEveryStep) {
  const std::vector<Yuv420> mixed =
      MeltFrames(folder_,
                 {"a.y4m", "out=" + kLast, "b.y4m", "out=" + kLast, "-mix",
                  std::to_string(kMixFrames), "-mixer", ServiceOf(GetParam())},
                 kMixStart, kClipFrames - 1);
  ExpectMix(mixed, "linear", "-mix");
}

// Two tracks, the incoming clip on either of them: the transition finds
// which clip plays first.
TEST_P(MeltTable, TwoTracksMixTheSameWhicheverTrackHoldsTheIncomingClip) {
  const std::string blank = std::to_string(kMixStart - 1);
  const std::vector<std::string> transition = {
      "-transition",  ServiceOf(GetParam()), "in=" + std::to_string(kMixStart),
      "out=" + kLast, "a_track=0",           "b_track=1"};
  std::vector<std::string> planted = {"a.y4m",       "out=" + kLast, "-track",
                                      "-blank",      blank,          "b.y4m",
                                      "out=" + kLast};
  std::vector<std::string> exchanged = {"-blank",       blank,    "b.y4m",
                                        "out=" + kLast, "-track", "a.y4m",
                                        "out=" + kLast};
  planted.insert(planted.end(), transition.begin(), transition.end());
  exchanged.insert(exchanged.end(), transition.begin(), transition.end());
  ExpectMix(MeltFrames(folder_, planted, kMixStart, kClipFrames - 1), "linear",
            "outgoing clip on the first track");
  ExpectMix(MeltFrames(folder_, exchanged, kMixStart, kClipFrames - 1), "linear",
            "incoming clip on the first track");
}

// A composition between tracks as Kdenlive plants it: each track a tractor
// of its own, clip A below, clip B above, the lower track the first input.
// At the start of the upper clip it runs from A to B; at the end of the
// upper clip, which plays first there, from B to A.
std::string Composition(const std::string& service, const fs::path& folder,
                        int upperBlank, int upperFrames, int in, int out) {
  std::string blank =
      upperBlank > 0 ? "<blank length=\"" + std::to_string(upperBlank) + "\"/>" : "";
  return "<mlt><producer id=\"a\"><property name=\"resource\">" +
         (folder / "a.y4m").string() +
         "</property></producer><producer id=\"b\"><property name=\"resource\">" +
         (folder / "b.y4m").string() +
         "</property></producer><playlist id=\"lower\"><entry producer=\"a\" "
         "in=\"0\" "
         "out=\"" +
         kLast + "\"/></playlist><playlist id=\"upper\">" + blank +
         "<entry producer=\"b\" in=\"0\" out=\"" + std::to_string(upperFrames - 1) +
         "\"/></playlist><tractor id=\"v1\"><track producer=\"lower\"/></tractor>"
         "<tractor id=\"v2\"><track producer=\"upper\"/></tractor><tractor "
         "id=\"timeline\"><track producer=\"v1\"/><track producer=\"v2\"/>"
         "<transition in=\"" +
         std::to_string(in) + "\" out=\"" + std::to_string(out) +
         "\"><property name=\"mlt_service\">" + service +
         "</property><property name=\"a_track\">0</property><property "
         "name=\"b_track\">1</property></transition></tractor></mlt>";
}

TEST_P(MeltTable, CompositionsRunFromTheClipThatPlaysFirst) {
  const std::string service = ServiceOf(GetParam());
  // At the upper clip's start: B from timeline frame 5, the composition on
  // frames 5 to 9.
  ExpectMix(MeltFrames(folder_,
                       {"xml-string:" + Composition(service, folder_, kMixStart,
                                                    kMixFrames, kMixStart,
                                                    kClipFrames - 1)},
                       kMixStart, kClipFrames - 1),
            "linear", "composition at the upper clip's start");
  // At its end: B on frames 0 to 6, the composition on frames 2 to 6.
  const int in = 2, out = 6;
  const std::vector<Yuv420> mixed = MeltFrames(
      folder_, {"xml-string:" + Composition(service, folder_, 0, out + 1, in, out)},
      in, out);
  ASSERT_EQ(mixed.size(), size_t(out - in + 1));
  for (int step = 0; step <= out - in; ++step)
    EXPECT_TRUE(
        mixed[step].bytes ==
        Command(in + step, in + step, step / double(out - in), "linear", true).bytes)
        << "composition at the upper clip's end: step " << step << " of " << service;
}

INSTANTIATE_TEST_SUITE_P(AllTransitions, MeltTable,
                         ::testing::Range(int32_t{0}, kTransitionCount),
                         RecordTestName);

// The ease property reaches the renderer as the command's --ease does; with
// an unknown one the frame fails (MLT shows its test card), named in the
// log, rather than coming out uneased.
class MeltEase : public MeltTable {};

TEST_P(MeltEase, EasedMixEqualsTheCommandsEasedRender) {
  const std::vector<Yuv420> mixed =
      MeltFrames(folder_,
                 {"a.y4m", "out=" + kLast, "b.y4m", "out=" + kLast, "-mix",
                  std::to_string(kMixFrames), "-mixer", ServiceOf(GetParam()),
                  "ease=in-out-sine"},
                 kMixStart, kClipFrames - 1);
  ExpectMix(mixed, "in-out-sine", "ease=in-out-sine");
}

TEST_P(MeltEase, UnknownEaseGivesNeitherAMixNorAClip) {
  const std::vector<Yuv420> mixed =
      MeltFrames(folder_,
                 {"a.y4m", "out=" + kLast, "b.y4m", "out=" + kLast, "-mix",
                  std::to_string(kMixFrames), "-mixer", ServiceOf(GetParam()),
                  "ease=bouncy"},
                 kMixStart + 2, kMixStart + 2);
  ASSERT_EQ(mixed.size(), 1u);
  const int fromFrame = kMixStart + 2, toFrame = 2;
  EXPECT_FALSE(mixed[0].bytes == Command(fromFrame, toFrame, 0.5).bytes);
  EXPECT_FALSE(mixed[0].bytes == Picture(0, fromFrame).bytes);
  EXPECT_FALSE(mixed[0].bytes == Picture(1, toFrame).bytes);
}

INSTANTIATE_TEST_SUITE_P(Eased, MeltEase, ::testing::Values(kPush, kErase, kDoorWay),
                         RecordTestName);

}  // namespace
}  // namespace erasefx::testing
