// What the plug-in imports from the host's logging library, QorLogger.
// The plug-in calls two operations of the logger through its virtual table:
// slot 6, the level test, and slot 7, the formatted write. The slots before
// them belong to the host; their order is part of the interface, so the class
// has no virtual destructor (which would take different slot counts on
// different compilers).
#pragma once

#include <cstdarg>
#include <cstdint>

#if defined(_WIN32) && !defined(QOR_LOGGER_BUILD)
#define QOR_LOGGER_API __declspec(dllimport)
#elif defined(_WIN32)
#define QOR_LOGGER_API __declspec(dllexport)
#else
#define QOR_LOGGER_API __attribute__((visibility("default")))
#endif

class HostLogger {
 public:
  virtual const char16_t* Name() const = 0;                         // slot 0
  virtual int32_t Threshold() const = 0;                            // slot 1
  virtual void SetThreshold(int32_t level) = 0;                     // slot 2
  virtual void WriteText(int32_t level, const char16_t* text) = 0;  // slot 3
  virtual void WriteFormattedV(int32_t level, const char16_t* format,
                               va_list args) = 0;  // slot 4
  virtual void Flush() = 0;                        // slot 5
  // Non-zero when messages of `level` are written.
  virtual int32_t IsEnabled(int32_t level) = 0;  // slot 6
  // printf-style write; the format is UTF-16 and %ls takes a char16_t string.
  virtual void WriteFormatted(int32_t level, const char16_t* format,
                              ...) = 0;  // slot 7

 protected:
  ~HostLogger() = default;
};

extern "C" {

// The host's default logger, or null when it has none.
QOR_LOGGER_API HostLogger* QorGetDefaultLogger();

}  // extern "C"
