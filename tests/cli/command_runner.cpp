/*
 * Starts the erasefx command and the ffmpeg tools as child processes without a shell, and builds
 * the clips, pictures and argument lists the tests feed them. A run sends the child's streams to
 * files, waits for the child to end and only then reads those files back as text. The clip writer
 * and reader share one frame size rule, so a clip written here can be compared byte for byte with
 * what the command wrote. Most failures are reported through GoogleTest without throwing, so
 * callers still get a result to inspect.
 */
#include "tests/cli/command_runner.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <opencv2/imgcodecs.hpp>

extern char** environ;

namespace erasefx::testing {

namespace fs = std::filesystem;

// Gives an empty string when the file cannot be opened, which RunCommand relies on when no output
// was captured.
std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

RunResult RunCommand(const std::vector<std::string>& args, const RunSetup& setup,
                     const std::string& scratch) {
  // Fixed names: two runs at once need different scratch folders.
  const std::string outPath = scratch + "/.stdout";
  const std::string errPath = scratch + "/.stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, setup.stdinPath.c_str(), O_RDONLY,
                                   0);
  if (setup.stdoutPath)
    posix_spawn_file_actions_addopen(&actions, 1, setup.stdoutPath->c_str(),
                                     setup.stdoutFlags, 0644);
  else
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // File actions run in order, so this comes after the opens: relative stream paths are resolved
  // from the test's own folder, not from cwd.
  if (!setup.cwd.empty())
    posix_spawn_file_actions_addchdir_np(&actions, setup.cwd.c_str());

  // With a wrapper, its program becomes argv[0] and the command is its first argument after its
  // own. posix_spawn does not search PATH, so argv[0] has to be a path.
  std::vector<std::string> argvText = setup.wrapper;
  argvText.push_back(setup.command.value_or(ERASEFX_COMMAND_PATH));
  argvText.insert(argvText.end(), args.begin(), args.end());
  // These pointers refer into argvText, which must not change until the child is spawned.
  std::vector<char*> argv;
  for (std::string& arg : argvText) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> envText;
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (!setup.path || std::string(*entry).rfind("PATH=", 0) != 0)
      envText.emplace_back(*entry);
  if (setup.path) envText.push_back("PATH=" + *setup.path);
  // An entry given replaces the inherited one of its name.
  for (const std::string& entry : setup.environment) {
    // The name keeps its '=', so "HOME=/x" replaces "HOME=..." but leaves "HOMEDIR=..." alone. An
    // entry has to contain '=', or the name comes out empty and matches every inherited entry.
    const std::string name = entry.substr(0, entry.find('=') + 1);
    envText.erase(std::remove_if(envText.begin(), envText.end(),
                                 [&](const std::string& inherited) {
                                   return inherited.rfind(name, 0) == 0;
                                 }),
                  envText.end());
    envText.push_back(entry);
  }
  // Taken after the last edit of envText, since adding or erasing entries moves the strings.
  std::vector<char*> env;
  for (std::string& entry : envText) env.push_back(entry.data());
  env.push_back(nullptr);

  RunResult result;
  pid_t pid = -1;
  const int spawned =
      posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << argv[0];
    return result;
  }
  // A hang is a failure too: give the command a generous limit.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  // WNOHANG makes waitpid return 0 while the child still runs; once it has ended, this same call
  // collects its status.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // SIGKILL only ends the child; this wait collects it so that no zombie stays. exitCode
      // remains -1.
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "the command did not finish";
      return result;
    }
    // Runs on this thread before the child is collected, so the id still belongs to it and can be
    // signalled. A slow callback also delays the deadline check.
    if (setup.whileRunning) setup.whileRunning(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  else ADD_FAILURE() << "the command died of signal " << WTERMSIG(status);
  // Empty when stdoutPath was set, because .stdout was not created then.
  result.out = ReadText(outPath);
  result.err = ReadText(errPath);
  // Removed so that tests listing the scratch folder see just what the command left.
  fs::remove(outPath);
  fs::remove(errPath);
  return result;
}

// --- generated inputs ----------------------------------------------------

size_t FrameBytes(int width, int height) {
  // One full luma plane and two 4:2:0 chroma planes whose halves round up: 5 x 5 gives 25 + 2 * 9
  // = 43 bytes.
  return size_t(width) * height + 2 * size_t((width + 1) / 2) * ((height + 1) / 2);
}

// A frame whose every sample depends on its place, the frame and the seed,
// so frames of different clips and of one clip all differ.
std::string PatternFrame(int width, int height, int frame, int seed) {
  std::string bytes(FrameBytes(width, height), '\0');
  // For width 33, frame 2 and seed 1, sample 34 is 238 + 13 + 58 + 57 = 366, kept as 110. The next
  // frame adds 29 to every sample, modulo 256.
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] =
        static_cast<char>((i * 7 + (i / width) * 13 + frame * 29 + seed * 57) & 255);
  return bytes;
}

// The chroma tag changes just the header: the frames are 4:2:0 in size whatever it says.
void WriteClip(const std::string& path, int width, int height, int frames, int seed,
               const std::string& chroma) {
  std::ofstream file(path, std::ios::binary);
  file << "YUV4MPEG2 W" << width << " H" << height << " F25:1 Ip A1:1 C" << chroma
       << "\n";
  for (int f = 0; f < frames; ++f)
    file << "FRAME\n" << PatternFrame(width, height, f, seed);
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
  // Skips the 10 characters of "YUV4MPEG2 ". Tokens other than W and H are ignored, so frames are
  // read as 4:2:0 whatever the C tag.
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
    // The FRAME line is searched for its end because it may carry parameters. A frame cut short
    // fails the test, but the whole frames before it are kept.
    if (text.compare(at, 5, "FRAME") != 0 || end == std::string::npos ||
        end + 1 + bytes > text.size()) {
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
  // The upper bound is exclusive, so samples span 0 to 255; the same seed gives the same picture.
  random.fill(picture, cv::RNG::UNIFORM, 0, 256);
  return picture;
}

bool SamePixels(const cv::Mat& a, const cv::Mat& b) {
  // Size and type are compared first because cv::norm raises an error on pictures that do not
  // match in them.
  return a.size() == b.size() && a.type() == b.type() &&
         cv::norm(a, b, cv::NORM_INF) == 0;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename());
  // Directory order is unspecified; sorting lets tests compare whole lists. Names starting with a
  // dot are included, so leftover temporary files show up.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> RenderArgs(const std::string& transition,
                                    const std::string& from, const std::string& to,
                                    const std::string& out,
                                    std::vector<std::string> more) {
  std::vector<std::string> args{"render", transition, "--from", from,
                                "--to",   to,         "-o",     out};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Looks for an executable on PATH without running it, unlike HaveFfmpegTools, which runs both
// tools.
bool HaveFfmpeg() {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':'))
    if (!folder.empty() && access((folder + "/ffmpeg").c_str(), X_OK) == 0)
      return true;
  return false;
}

// Runs a tool found on PATH (ffmpeg, ffprobe) without a shell; its
// standard output goes to `out` when given. Returns its exit status.
int RunTool(std::vector<std::string> args, std::string* out) {
  // An array, not a literal pointer, because mkstemp writes the chosen name over the X's.
  char outPattern[] = "/tmp/erasefx-tool-XXXXXX";
  const int outFile = mkstemp(outPattern);
  if (outFile < 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Standard error is not redirected, so the tool's messages appear in the test's own output.
  posix_spawn_file_actions_adddup2(&actions, outFile, 1);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  int status = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
    waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  close(outFile);
  // Opens the file anew by name, so reading starts at its beginning and not at the offset the tool
  // left.
  if (out != nullptr) *out = ReadText(outPattern);
  unlink(outPattern);
  // When the spawn failed, status is still -1, which does not count as a normal exit, so the
  // result is -1 too.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HaveFfmpegTools() {
  std::string version;
  return RunTool({"ffmpeg", "-version"}, &version) == 0 &&
         RunTool({"ffprobe", "-version"}, &version) == 0;
}

// One field of the first stream of a kind ("v:0", "a:0"), as ffprobe says.
std::string StreamField(const std::string& path, const std::string& stream,
                        const std::string& field) {
  std::string out;
  // The output format drops section wrappers and keys, leaving the bare value. The exit status is
  // ignored: a missing stream gives an empty string, which tests check for.
  RunTool({"ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
           "stream=" + field, "-of", "default=nw=1:nk=1", path},
          &out);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

int CountedFrames(const std::string& path) {
  std::string out;
  // -count_frames decodes the stream and counts, so the number does not rest on the file's header.
  // No output gives 0.
  RunTool({"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames",
           "-show_entries", "stream=nb_read_frames", "-of", "default=nw=1:nk=1",
           path},
          &out);
  return std::atoi(out.c_str());
}

// A test clip made by ffmpeg: testsrc2 of a size and rate, a tone when
// `tone` is above 0, more encoder options after the inputs.
void MakeClip(const std::string& path, const std::string& size,
              const std::string& rate, double seconds, int tone,
              std::vector<std::string> more) {
  std::vector<std::string> args{
      "ffmpeg",
      "-v",
      "error",
      "-y",
      "-f",
      "lavfi",
      "-i",
      "testsrc2=s=" + size + ":r=" + rate + ":d=" + std::to_string(seconds)};
  if (tone > 0) {
    args.insert(args.end(), {"-f", "lavfi", "-i",
                             "sine=f=" + std::to_string(tone) +
                                 ":r=48000:d=" + std::to_string(seconds)});
  }
  // ffmpeg applies options to the next file named, so the encoder options go after both inputs and
  // before the output path.
  args.insert(args.end(), more.begin(), more.end());
  args.push_back(path);
  // A fatal assertion returns from this function only; the calling test goes on.
  ASSERT_EQ(RunTool(args), 0) << path;
}
}  // namespace erasefx::testing
