// The two kinds of failure the command reports: a usage error (exit 2) and a
// runtime failure (exit 1). Each carries the one line shown to the user.
#pragma once

#include <stdexcept>
#include <string>

namespace erasefx::hosting {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Something went wrong while doing the work: a file, a clip, the plug-in.
class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& message) : std::runtime_error(message) {}
};

// The command line asks for something that cannot be done.
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

// One line on standard error about something done on the user's behalf
// ("erasefx: note: ...").
void Note(const std::string& text);

// The text of errno, for messages about files and processes.
std::string ErrnoText(int error);

}  // namespace erasefx::hosting
