// melt mixes two generated stills through an erasefx frei0r plugin with an
// animated progress, and the mixed frames must equal, byte for byte, what
// `erasefx render --format rgb` draws from the same two pictures at the same
// progress. Tolerance: none. melt keeps these RGB pictures in RGBA from the
// PNG decoder to the PNG encoder (a frame that passes through unmixed comes
// out unchanged, which the test checks too), so nothing forces one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "tests/support/plugin.h"

extern char** environ;

namespace erasefx::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 160, kHeight = 120;
constexpr int kClipFrames = 10, kMixFrames = 5;

// Runs a program with an argument vector and extra environment, no shell.
int RunProgram(const std::vector<std::string>& args,
               const std::vector<std::string>& extraEnv = {}) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> envStrings(extraEnv);
  for (char** e = environ; *e != nullptr; ++e) envStrings.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& entry : envStrings) envp.push_back(entry.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY,
                                   0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY,
                                   0);
  pid_t pid = 0;
  const int spawned =
      posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool MeltAvailable() { return RunProgram({"melt", "-version"}) == 0; }

// Now and then, on a loaded machine, melt's consumer stops before it has
// written a frame and melt sleeps forever waiting for it. A run is held to
// two minutes, and one that runs out is started once more.
int RunMelt(std::vector<std::string> args,
            const std::vector<std::string>& extraEnv) {
  constexpr int kTimedOut = 124;  // what timeout(1) returns
  args.insert(args.begin(), {"timeout", "-k", "5", "120", "melt"});
  int status = RunProgram(args, extraEnv);
  if (status == kTimedOut) status = RunProgram(args, extraEnv);
  return status;
}

// Two pictures with edges, gradients and marks that show orientation.
void WritePictures(const fs::path& folder) {
  cv::Mat first(kHeight, kWidth, CV_8UC3), second(kHeight, kWidth, CV_8UC3);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      first.at<cv::Vec3b>(y, x) =
          cv::Vec3b(static_cast<uint8_t>(x * 255 / kWidth),
                    static_cast<uint8_t>(y * 255 / kHeight),
                    static_cast<uint8_t>(((x / 16 + y / 16) % 2) * 200 + 20));
      second.at<cv::Vec3b>(y, x) =
          cv::Vec3b(static_cast<uint8_t>(255 - y * 2),
                    static_cast<uint8_t>((x * 7 + y * 3) % 256),
                    static_cast<uint8_t>(x < 20 && y < 30 ? 255 : 60));
    }
  }
  ASSERT_TRUE(cv::imwrite((folder / "a.png").string(), first));
  ASSERT_TRUE(cv::imwrite((folder / "b.png").string(), second));
}

void WriteProfile(const fs::path& path) {
  std::ofstream profile(path);
  profile << "description=erasefx test\nframe_rate_num=25\nframe_rate_den=1\n"
          << "width=" << kWidth << "\nheight=" << kHeight << "\nprogressive=1\n"
          << "sample_aspect_num=1\nsample_aspect_den=1\n"
          << "display_aspect_num=4\ndisplay_aspect_den=3\ncolorspace=601\n";
}

std::string PluginName(int32_t index) {
  std::string name = "erasefx_";
  for (char16_t c : Record(index).name) {
    if (c == 0) break;
    name.push_back(c == u' ' ? '_'
                             : static_cast<char>(std::tolower(static_cast<int>(c))));
  }
  return name;
}

cv::Mat Read(const fs::path& path) {
  return cv::imread(path.string(), cv::IMREAD_UNCHANGED);
}

bool SamePixels(const cv::Mat& a, const cv::Mat& b) {
  if (a.empty() || b.empty() || a.size() != b.size() || a.type() != b.type())
    return false;
  return cv::countNonZero(a.reshape(1) != b.reshape(1)) == 0;
}

class MeltMix : public ::testing::TestWithParam<int32_t> {};

TEST_P(MeltMix, MixedFramesMatchTheCommandsPackedRenderer) {
  if (!MeltAvailable()) {
    if (std::getenv("CI")) FAIL() << "melt is not installed";
    GTEST_SKIP() << "melt is not installed";
  }
  if (PackedRenderer(GetParam()) == nullptr) GTEST_SKIP() << "no packed renderer";
  const fs::path folder =
      fs::temp_directory_path() / ("erasefx-melt-" + std::to_string(getpid()) + "-" +
                                   std::to_string(GetParam()));
  fs::create_directories(folder);
  WritePictures(folder);
  WriteProfile(folder / "profile");

  // Clip A frames 0-9, then a 5-frame mix with progress 0, 0.25, ..., 1,
  // then the rest of clip B: 15 frames, the mix at frames 5 to 9.
  const std::string last = std::to_string(kClipFrames - 1);
  ASSERT_EQ(RunMelt({"-profile", (folder / "profile").string(),
                     "avformat:" + (folder / "a.png").string(), "out=" + last,
                     "avformat:" + (folder / "b.png").string(), "out=" + last,
                     "-mix", std::to_string(kMixFrames), "-mixer",
                     "frei0r." + PluginName(GetParam()),
                     "progress=0=0;" + std::to_string(kMixFrames - 1) + "=1",
                     "-consumer", "avformat:" + (folder / "mix%03d.png").string(),
                     "vcodec=png"},
                    {"FREI0R_PATH=" + std::string(ERASEFX_FREI0R_DIR)}),
            0);

  const cv::Mat first = Read(folder / "a.png");
  EXPECT_TRUE(SamePixels(Read(folder / "mix001.png"), first))
      << "clip A passes unchanged";
  const double progresses[] = {0.25, 0.5, 0.75};
  for (int step = 0; step < 3; ++step) {
    const fs::path reference = folder / ("ref" + std::to_string(step) + ".png");
    ASSERT_EQ(RunProgram({ERASEFX_CLI_PATH, "render", std::to_string(GetParam()),
                          "--from", (folder / "a.png").string(), "--to",
                          (folder / "b.png").string(), "--at",
                          std::to_string(progresses[step]), "--format", "rgb", "-o",
                          reference.string()}),
              0);
    char mixName[32];
    std::snprintf(mixName, sizeof mixName, "mix%03d.png",
                  kClipFrames - kMixFrames + 2 + step);
    EXPECT_TRUE(SamePixels(Read(folder / mixName), Read(reference)))
        << "progress " << progresses[step] << ": " << mixName << " vs " << reference;
  }
  fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Editors, MeltMix,
                         ::testing::Values(kPush, kBar, kLinearWipe, kDoorWay,
                                           kErase),
                         RecordTestName);

}  // namespace
}  // namespace erasefx::testing
