// Running the erasefx command in tests: a fixture with a fresh temporary
// folder, the program run without a shell on inputs generated there, and the
// ffmpeg tools to make and read back encoded files.
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

namespace erasefx::testing {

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
  // Standard output into this file, opened with these flags, instead of
  // the captured one (-o - 1<>file, -o - >>file).
  std::optional<std::string> stdoutPath;
  int stdoutFlags = O_WRONLY | O_CREAT | O_TRUNC;
  // A program (a full path and its arguments) that runs the command, such
  // as one that lowers its limits first.
  std::vector<std::string> wrapper;
  // NAME=value entries, each replacing the inherited one of its name.
  std::vector<std::string> environment;
  // Another copy of the command to run instead of the build's.
  std::optional<std::string> command;
  // Called every few milliseconds while the command runs, with its id.
  std::function<void(pid_t)> whileRunning;
};

std::string ReadText(const std::string& path);
// Runs the command with `args`; its standard streams are kept in `scratch`.
RunResult RunCommand(const std::vector<std::string>& args, const RunSetup& setup,
                     const std::string& scratch);

// --- generated inputs ----------------------------------------------------

size_t FrameBytes(int width, int height);
// A frame whose every sample depends on its place, the frame and the seed,
// so frames of different clips and of one clip all differ.
std::string PatternFrame(int width, int height, int frame, int seed);

struct Clip {
  std::string header;
  std::vector<std::string> frames;
};

void WriteClip(const std::string& path, int width, int height, int frames, int seed,
               const std::string& chroma = "420jpeg");
Clip ReadClip(const std::string& path);
cv::Mat NoisePicture(int width, int height, int seed);
bool SamePixels(const cv::Mat& a, const cv::Mat& b);
std::vector<std::string> FolderEntries(const std::string& folder);

std::vector<std::string> RenderArgs(
    const std::string& transition, const std::string& from, const std::string& to,
    const std::string& out, std::vector<std::string> more = {"--frames", "3"});

// --- the ffmpeg tools ------------------------------------------------------

bool HaveFfmpeg();
// Runs a tool found on PATH (ffmpeg, ffprobe) without a shell; its
// standard output goes to `out` when given. Returns its exit status.
int RunTool(std::vector<std::string> args, std::string* out = nullptr);
bool HaveFfmpegTools();
// One field of the first stream of a kind ("v:0", "a:0"), as ffprobe says.
std::string StreamField(const std::string& path, const std::string& stream,
                        const std::string& field);
int CountedFrames(const std::string& path);
// A test clip made by ffmpeg: testsrc2 of a size and rate, a tone when
// `tone` is above 0, more encoder options after the inputs.
void MakeClip(const std::string& path, const std::string& size,
              const std::string& rate, double seconds, int tone,
              std::vector<std::string> more = {});

class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/erasefx-cli-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  RunResult Run(const std::vector<std::string>& args, RunSetup setup = {}) {
    return RunCommand(args, setup, dir_);
  }
  void WritePng(const std::string& name, const cv::Mat& picture) {
    ASSERT_TRUE(cv::imwrite(Path(name), picture));
  }

  std::string dir_;
};

}  // namespace erasefx::testing
