// The plug-in's one way of reporting: a message through the host's default
// logger, at a level, naming the source file and line it comes from as its
// last two arguments.
#pragma once

#include <cstdint>

#include "interface/logger.h"

namespace erasefx {

// The file name part of a source path, as a message names it: the part after
// the last backslash; without one, after the last slash; with neither, the
// whole path.
constexpr const char16_t* SourceBaseName(const char16_t* path) {
  const char16_t* afterBackslash = nullptr;
  const char16_t* afterSlash = nullptr;
  for (const char16_t* c = path; *c != u'\0'; ++c) {
    if (*c == u'\\') afterBackslash = c + 1;
    if (*c == u'/') afterSlash = c + 1;
  }
  if (afterBackslash != nullptr) return afterBackslash;
  if (afterSlash != nullptr) return afterSlash;
  return path;
}

// The level of every message the plug-in writes: a call it refuses.
inline constexpr int32_t kRefusalLogLevel = 64;

// Where a message comes from: the source file's base name and a line.
struct SourcePlace {
  const char16_t* file;
  int32_t line;
};

// Writes `format` with `args`, then the place's file and line, when the host
// has a default logger and it writes messages of `level`; otherwise nothing.
template <typename... Args>
void LogToHost(int32_t level, const SourcePlace& place, const char16_t* format,
               Args... args) {
  HostLogger* logger = QorGetDefaultLogger();
  if (logger == nullptr || logger->IsEnabled(level) == 0) return;
  logger->WriteFormatted(level, format, args..., place.file, place.line);
}

}  // namespace erasefx
