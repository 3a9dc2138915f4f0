#include "cli/ffmpeg_program.h"

#include <cstdlib>
#include <sstream>

#include "host_layer/errors.h"

namespace erasefx::cli {
using namespace erasefx::hosting;  // the host library the command is built on
namespace {

// A summary ffmpeg prints after the line that says what went wrong.
bool IsGenericMessage(const std::string& line) {
  return line.rfind("Error initializing output stream", 0) == 0 ||
         line.rfind("Conversion failed", 0) == 0 || line.empty();
}

// ffmpeg's own reason for a failure: its last line that is not a generic
// summary, without the "[libx264 @ 0x...] " of the part that wrote it.
std::string ReasonLine(const ChildProcess& child) {
  std::istringstream lines(child.Messages());
  std::string line, reason;
  while (std::getline(lines, line)) {
    while (!line.empty() && line.back() == '\r') line.pop_back();
    if (!IsGenericMessage(line)) reason = line;
  }
  if (reason.empty()) reason = child.LastMessage();
  const size_t part = reason.find(" @ 0x");
  if (reason.rfind('[', 0) == 0 && part != std::string::npos) {
    const size_t close = reason.find("] ", part);
    if (close != std::string::npos) reason = reason.substr(close + 2);
  }
  return reason;
}

}  // namespace

std::string FfmpegPath(const std::string& forWhat) {
  const std::string ffmpeg = FindProgram("ffmpeg");
  if (ffmpeg.empty())
    throw Failure(
        forWhat +
        " needs the ffmpeg program, which is not installed (not found on PATH); "
        "use .y4m clips or images instead");
  return ffmpeg;
}

const char* HelperLogLevel() { return HelperMessagesShown() ? "info" : "error"; }

// ffmpeg's word on a failure, naming the output as the user gave it: the
// temporary files it was given (`hidden`, `alsoHidden`) become `shown`.
std::string HelperReason(const ChildProcess& child, const std::string& hidden,
                         const std::string& shown, const std::string& alsoHidden) {
  std::string reason = ReasonLine(child);
  for (const std::string& name : {hidden, alsoHidden})
    for (size_t at; !name.empty() && (at = reason.find(name)) != std::string::npos;)
      reason.replace(at, name.size(), shown);
  return reason.empty() ? "" : ": " + reason;
}

std::string ReadAll(ChildProcess& child) {
  std::string text;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof(buffer), child.stream())) > 0)
    text.append(buffer, got);
  return text;
}

int64_t WholeNumber(const std::string& text) {
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  return text.empty() || *end != '\0' || value < 0 ? -1 : value;
}

}  // namespace erasefx::cli
