#include "cli/encoder_settings.h"

#include "hosting/errors.h"

namespace erasefx::cli {
using namespace erasefx::hosting;  // the host library the command is built on

std::vector<std::string> SplitArguments(const std::string& text) {
  std::vector<std::string> args;
  std::string current;
  bool inArgument = false;
  char quote = 0;
  for (char c : text) {
    if (quote != 0) {
      if (c == quote) quote = 0;
      else current += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      inArgument = true;
    } else if (c == ' ' || c == '\t' || c == '\n') {
      if (inArgument) args.push_back(current);
      current.clear();
      inArgument = false;
    } else {
      current += c;
      inArgument = true;
    }
  }
  if (quote != 0)
    throw UsageError("unclosed quote in --ffmpeg-output-args: " + text);
  if (inArgument) args.push_back(current);
  return args;
}

}  // namespace erasefx::cli
