// A helper program (ffmpeg, ffprobe) run without a shell, from an argument
// vector, with one end of a pipe to its standard input or output.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

namespace erasefx::cli {

// The full path of `program` found on PATH, or "" when it is not there.
std::string FindProgram(const std::string& program);

// With -v the helpers' own messages go to our standard error as they come;
// otherwise they are kept, and only the end of them is shown on a failure.
void SetHelperMessagesShown(bool shown);
bool HelperMessagesShown();

class ChildProcess {
 public:
  enum class Pipe { kFromChild, kToChild };

  // Starts `argv` (argv[0] a full path); its other standard stream is
  // /dev/null. Throws Failure.
  ChildProcess(const std::vector<std::string>& argv, Pipe pipe);
  ~ChildProcess();  // an unfinished child is stopped and reaped
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  std::FILE* stream() { return stream_; }
  // Closes our end of the pipe and waits; true when the child exited 0.
  bool Finish();
  // The last line the child wrote to its standard error ("" when its
  // messages were shown as they came, or it wrote none).
  std::string LastMessage() const;
  // All it wrote to its standard error ("" when shown as they came).
  std::string Messages() const;

 private:
  pid_t pid_ = -1;
  std::FILE* stream_ = nullptr;
  int messages_ = -1;  // the kept standard error, an anonymous file
};

}  // namespace erasefx::cli
