// Our implementation of the host logging library. The default logger writes
// each enabled message as one UTF-8 line to standard error. Messages are
// enabled when their level is at least the logger's threshold (0 unless the
// environment variable QOR_LOG_THRESHOLD says otherwise). A host or a test
// can install a logger of its own in place of the default.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

#include "interface/logger.h"

// Formats a UTF-16 printf-style string into UTF-8. Supports the flags
// "-+ 0#", a width and a precision (digits or *), the length modifiers
// h, l, ll, z, and the conversions d i u x X o c s (narrow string),
// ls (char16_t string), p and %%. An unknown conversion is copied as text.
QOR_LOGGER_API std::string QorFormatUtf8(const char16_t* format, va_list args);

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
QOR_LOGGER_API std::string QorUtf16ToUtf8(const char16_t* text);

// A logger that writes enabled messages as lines to a stdio stream.
class QOR_LOGGER_API QorStreamLogger final : public HostLogger {
 public:
  QorStreamLogger(std::FILE* stream, int32_t threshold);
  ~QorStreamLogger();

  const char16_t* Name() const override;
  int32_t Threshold() const override;
  void SetThreshold(int32_t level) override;
  void WriteText(int32_t level, const char16_t* text) override;
  void WriteFormattedV(int32_t level, const char16_t* format, va_list args) override;
  void Flush() override;
  int32_t IsEnabled(int32_t level) override;
  void WriteFormatted(int32_t level, const char16_t* format, ...) override;

 private:
  void WriteLine(const std::string& line);

  std::FILE* stream_;
  int32_t threshold_;
};

extern "C" {

// Installs `logger` as the default (null: no logger at all) and returns the
// one it replaces.
QOR_LOGGER_API HostLogger* QorSetDefaultLogger(HostLogger* logger);

// Puts back the built-in standard-error logger.
QOR_LOGGER_API void QorResetDefaultLogger();

}  // extern "C"
