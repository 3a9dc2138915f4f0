/*
 * Runs a helper program as a child process joined to the command by one pipe. The constructor
 * makes the pipe, spawns the child and wraps the command's end in a stdio stream; the caller then
 * reads or writes that stream and calls Finish to learn whether the child succeeded. Unless
 * messages are shown, the child's standard error collects in an anonymous file that can be read
 * even after Finish.
 */
#include "cli/subprocess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "cli/interrupt.h"
#include "host_layer/errors.h"

extern char** environ;

namespace erasefx::cli {
using namespace erasefx::hosting;  // the host library the command is built on
namespace {

// Shared by the whole process and read as each child starts, so a later change does not affect
// children already running.
std::atomic<bool> helperMessagesShown{false};

constexpr int kPipeBytes = 1 << 20;

// The child starts with no signal blocked and SIGPIPE at its default, not
// with the command's own settings.
struct SpawnAttributes {
  posix_spawnattr_t attributes;
  SpawnAttributes() {
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec. With the default restored, a helper that writes
    // to a closed pipe is ended by the signal.
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
};

}  // namespace

void SetHelperMessagesShown(bool shown) { helperMessagesShown = shown; }
bool HelperMessagesShown() { return helperMessagesShown; }

std::string FindProgram(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "";
  size_t start = 0;
  // For "/a:/b" the starts are 0 and 3, then 6 ends the loop. Empty entries are skipped, so they
  // do not mean the current folder here.
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = folders.substr(start, end - start);
    if (!folder.empty()) {
      const std::string candidate = folder + "/" + program;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return "";
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, Pipe pipe) {
  int ends[2];
  // Close-on-exec keeps both ends out of every spawned program; the dup2 copy made for the child's
  // standard stream lacks the flag and survives.
  if (pipe2(ends, O_CLOEXEC) != 0)
    throw Failure("cannot make a pipe: " + ErrnoText(errno));
  const bool fromChild = pipe == Pipe::kFromChild;
  const int childEnd = fromChild ? ends[1] : ends[0];
  const int ourEnd = fromChild ? ends[0] : ends[1];
  // A frame of HD video is megabytes: a wider pipe moves it in fewer turns
  // between the two processes. The default width serves where this fails.
  fcntl(ourEnd, F_SETPIPE_SZ, kPipeBytes);
  // A file, unlike a pipe, cannot fill up and block the child while nobody reads it. If it cannot
  // be made, messages_ stays -1 and the child writes to our standard error.
  if (!HelperMessagesShown())
    messages_ = memfd_create("helper-messages", MFD_CLOEXEC);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, childEnd, fromChild ? 1 : 0);
  posix_spawn_file_actions_addopen(&actions, fromChild ? 0 : 1, "/dev/null",
                                   fromChild ? O_RDONLY : O_WRONLY, 0);
  if (messages_ >= 0) posix_spawn_file_actions_adddup2(&actions, messages_, 2);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const SpawnAttributes attributes;
  int spawned = 0;
  StartChild([&] {
    // posix_spawn returns its error number, so that is kept for the message instead of errno.
    spawned = posix_spawn(&pid_, args[0], &actions, &attributes.attributes,
                          args.data(), environ);
    return spawned == 0 ? pid_ : -1;
  });
  posix_spawn_file_actions_destroy(&actions);
  // While we held a copy of the write end, reading from the child would never reach end of file.
  close(childEnd);
  if (spawned != 0) {
    close(ourEnd);
    pid_ = -1;
    throw Failure("cannot run " + argv[0] + ": " + ErrnoText(spawned));
  }
  stream_ = fdopen(ourEnd, fromChild ? "rb" : "wb");
  if (stream_ == nullptr) {
    close(ourEnd);
    kill(pid_, SIGKILL);
    Finish();
    throw Failure("cannot open a pipe: " + ErrnoText(errno));
  }
}

bool ChildProcess::Finish() {
  bool flushed = true;
  if (stream_ != nullptr) {
    // Closing comes before waiting: a child reading its input ends only at end of file, so the
    // other order could wait for ever. A failed close means lost output and makes the result
    // false.
    flushed = std::fclose(stream_) == 0;
    stream_ = nullptr;
  }
  if (pid_ < 0) return false;
  int status = 0;
  pid_t waited;
  do waited = waitpid(pid_, &status, 0);
  while (waited < 0 && errno == EINTR);
  ForgetChild(pid_);
  // Marks the child as reaped, so a second Finish returns false and the destructor signals no
  // reused process id.
  pid_ = -1;
  return flushed && waited > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string ChildProcess::LastMessage() const {
  std::string text = Messages();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  // A carriage return also starts a line, since progress text is often rewritten in place:
  // "a\rb\n" gives "b".
  const size_t lineStart = text.find_last_of("\r\n");
  return lineStart == std::string::npos ? text : text.substr(lineStart + 1);
}

std::string ChildProcess::Messages() const {
  if (messages_ < 0) return "";
  std::string text;
  char buffer[4096];
  ssize_t got;
  off_t at = 0;
  // The child shares this file's position, so reading at an explicit offset avoids moving where it
  // writes next.
  while ((got = pread(messages_, buffer, sizeof(buffer), at)) > 0) {
    text.append(buffer, static_cast<size_t>(got));
    at += got;
  }
  return text;
}

ChildProcess::~ChildProcess() {
  if (pid_ >= 0) {
    kill(pid_, SIGTERM);
    Finish();
  }
  if (stream_ != nullptr) std::fclose(stream_);
  if (messages_ >= 0) close(messages_);
}

}  // namespace erasefx::cli
