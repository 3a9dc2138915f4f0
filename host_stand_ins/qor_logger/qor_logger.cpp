/*
 * Formats log messages given as UTF-16 printf formats into UTF-8 lines on a stdio stream, and
 * keeps the process-wide default logger. A message passes the threshold check, then QorFormatUtf8
 * walks the format and hands each conversion to FormatOne, and WriteLine puts the result out as a
 * single line. The default logger is a pointer and a flag, read without a lock and changed under a
 * mutex; until one is set, a built-in logger on stderr serves.
 */
#include "qor_logger.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Each branch puts the top bits in a lead byte and six bits in each following byte. U+20AC takes
// three: E2, 82, AC. The value must not exceed 0x10FFFF.
void AppendUtf8(std::string* out, uint32_t codePoint) {
  if (codePoint < 0x80) {
    out->push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
    out->push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else if (codePoint < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
    out->push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
    out->push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
}

// One conversion (flags, width, precision, length, letter), as parsed from the
// format.
struct Spec {
  std::string flags;
  // -1 means not given. That differs from 0 for the precision, where 0 cuts a string to nothing.
  int width = -1;
  int precision = -1;
  std::string length;
  char conversion = 0;
};

// Pads `text` to the conversion's width; strings honour the precision as a byte
// limit that never splits a UTF-8 sequence.
std::string PadString(std::string text, const Spec& spec) {
  if (spec.precision >= 0 && static_cast<int>(text.size()) > spec.precision) {
    // Continuation bytes have the form 10xxxxxx, so the cut moves back until it stands at the
    // start of a character. A two-byte letter under precision 1 is dropped whole, giving an empty
    // text.
    size_t cut = static_cast<size_t>(spec.precision);
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
  }
  // The width counts bytes, not characters, so text outside ASCII gets fewer blanks than its
  // visible length suggests.
  if (spec.width > static_cast<int>(text.size())) {
    const std::string pad(static_cast<size_t>(spec.width) - text.size(), ' ');
    text = spec.flags.find('-') != std::string::npos ? text + pad : pad + text;
  }
  return text;
}

// Rebuilds a narrow format and lets snprintf do the work. The type read by va_arg has to match the
// length modifier in each branch, or this argument and the ones after it are misread. The list
// comes by reference so that the caller's position moves on with it.
std::string FormatNumber(const Spec& spec, va_list& args) {
  std::string fmt = "%" + spec.flags;
  if (spec.width >= 0) fmt += std::to_string(spec.width);
  if (spec.precision >= 0) fmt += "." + std::to_string(spec.precision);
  char buffer[128];
  const bool isSigned = spec.conversion == 'd' || spec.conversion == 'i';
  if (spec.length == "ll") {
    fmt += "ll";
    fmt += spec.conversion;
    if (isSigned) {
      std::snprintf(buffer, sizeof buffer, fmt.c_str(), va_arg(args, long long));
    } else {
      std::snprintf(buffer, sizeof buffer, fmt.c_str(),
                    va_arg(args, unsigned long long));
    }
  } else if (spec.length == "z") {
    // size_t is not unsigned long everywhere (64-bit Windows keeps long at
    // 32 bits), so the argument is read as what %z names.
    fmt += "z";
    fmt += spec.conversion;
    if (isSigned) {
      std::snprintf(buffer, sizeof buffer, fmt.c_str(),
                    va_arg(args, std::ptrdiff_t));
    } else {
      std::snprintf(buffer, sizeof buffer, fmt.c_str(), va_arg(args, std::size_t));
    }
  } else if (spec.length == "l") {
    fmt += "l";
    fmt += spec.conversion;
    if (isSigned) {
      std::snprintf(buffer, sizeof buffer, fmt.c_str(), va_arg(args, long));
    } else {
      std::snprintf(buffer, sizeof buffer, fmt.c_str(), va_arg(args, unsigned long));
    }
  } else {
    fmt += spec.conversion;
    if (isSigned) {
      std::snprintf(buffer, sizeof buffer, fmt.c_str(), va_arg(args, int));
    } else {
      std::snprintf(buffer, sizeof buffer, fmt.c_str(), va_arg(args, unsigned int));
    }
  }
  return buffer;
}

// Reads a width or precision and leaves the cursor just after it. A star takes its value from the
// arguments, so it must be read before the converted value. With no digits the result is 0, which
// is what a bare "." means in printf.
int ReadCount(const char16_t** cursor, va_list& args) {
  if (**cursor == u'*') {
    ++*cursor;
    return va_arg(args, int);
  }
  int value = 0;
  while (**cursor >= u'0' && **cursor <= u'9') {
    // Growth stops once the value reaches six digits, so a long run of digits cannot overflow the
    // int; the remaining digits are still consumed.
    if (value < 100000) value = value * 10 + (**cursor - u'0');
    ++*cursor;
  }
  return value;
}

std::string FormatOne(const Spec& spec, va_list& args) {
  switch (spec.conversion) {
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'o': return FormatNumber(spec, args);
    case 'c': {
      std::string text;
      // A char16_t passed through an ellipsis arrives as an int, and the mask keeps its 16 bits.
      // The precision is left out below because it does not limit a single character.
      AppendUtf8(&text, static_cast<uint32_t>(va_arg(args, int)) & 0xFFFF);
      return PadString(text, Spec{spec.flags, spec.width, -1, "", 'c'});
    }
    case 's': {
      // %ls takes UTF-16 text and converts it, while %s copies narrow bytes as they are. A null
      // pointer prints as "(null)" in both, still subject to width and precision.
      if (spec.length == "l") {
        const char16_t* text = va_arg(args, const char16_t*);
        return PadString(text ? QorUtf16ToUtf8(text) : "(null)", spec);
      }
      const char* text = va_arg(args, const char*);
      return PadString(text ? text : "(null)", spec);
    }
    case 'p': {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%p", va_arg(args, void*));
      return buffer;
    }
    default: return {};
  }
}

std::mutex& DefaultLoggerMutex() {
  static std::mutex mutex;
  return mutex;
}

// The whole text has to be a number: "12x" gives 0, not 12, as does an unset or empty variable.
int32_t ThresholdFromEnvironment() {
  const char* text = std::getenv("QOR_LOG_THRESHOLD");
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (*end != '\0' || value < INT32_MIN || value > INT32_MAX) return 0;
  return static_cast<int32_t>(value);
}

QorStreamLogger& BuiltInLogger() {
  // Built on the first call, so the environment is read once and later changes to the variable
  // have no effect.
  static QorStreamLogger logger(stderr, ThresholdFromEnvironment());
  return logger;
}

std::atomic<HostLogger*> defaultLogger{nullptr};
// Tells a default that was set to null from one that was never set, which the pointer alone cannot
// do.
std::atomic<bool> defaultLoggerSet{false};

}  // namespace

std::string QorUtf16ToUtf8(const char16_t* text) {
  std::string out;
  if (text == nullptr) return out;
  for (const char16_t* p = text; *p != 0; ++p) {
    const uint32_t unit = *p;
    // Looking at p[1] stays within the text, since *p is not the terminator. The pair D83D DE00
    // gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    if (unit >= 0xD800 && unit <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      AppendUtf8(&out, 0x10000 + ((unit - 0xD800) << 10) + (p[1] - 0xDC00));
      ++p;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      // A surrogate without its partner has no valid UTF-8 form, so the replacement character
      // stands in for it.
      AppendUtf8(&out, 0xFFFD);
    } else {
      AppendUtf8(&out, unit);
    }
  }
  return out;
}

std::string QorFormatUtf8(const char16_t* format, va_list args) {
  std::string out;
  if (format == nullptr) return out;
  va_list cursorArgs;
  // The helpers need a real va_list object to take by reference, and a va_list parameter may have
  // decayed to a pointer. Working on a copy also leaves the caller's list where it was.
  va_copy(cursorArgs, args);
  const char16_t* p = format;
  while (*p != 0) {
    if (*p != u'%') {
      const char16_t* runEnd = p;
      while (*runEnd != 0 && *runEnd != u'%') ++runEnd;
      // The whole run up to the next percent sign is converted at once, which keeps surrogate
      // pairs together.
      std::u16string run(p, runEnd);
      out += QorUtf16ToUtf8(run.c_str());
      p = runEnd;
      continue;
    }
    const char16_t* specStart = p++;
    if (*p == u'%') {
      out.push_back('%');
      ++p;
      continue;
    }
    Spec spec;
    while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'0' || *p == u'#') {
      spec.flags.push_back(static_cast<char>(*p++));
    }
    if (*p == u'*' || (*p >= u'0' && *p <= u'9')) {
      spec.width = ReadCount(&p, cursorArgs);
      // As in printf, a negative width given by a star means left alignment: -8 becomes the flag
      // "-" and width 8. A negative precision needs no such step, since the later tests treat it
      // as absent.
      if (spec.width < 0) {
        spec.flags.push_back('-');
        spec.width = -spec.width;
      }
    }
    if (*p == u'.') {
      ++p;
      spec.precision = ReadCount(&p, cursorArgs);
    }
    while (*p == u'h' || *p == u'l' || *p == u'z') {
      // The h modifier can be dropped because short arguments are promoted to int when passed, so
      // the plain int branch reads them correctly.
      if (*p != u'h') spec.length.push_back(static_cast<char>(*p));
      ++p;
    }
    const char16_t conversion = *p;
    static const char16_t kKnown[] = u"diuxXocsp";
    if (conversion == 0 ||
        std::char_traits<char16_t>::find(kKnown, 9, conversion) == nullptr) {
      // Not a conversion we know: keep the text as it stands.
      std::u16string literal(specStart, conversion ? p + 1 : p);
      out += QorUtf16ToUtf8(literal.c_str());
      // When the format ends inside a conversion, p stays on the terminator so that the loop stops
      // there.
      if (conversion) ++p;
      continue;
    }
    spec.conversion = static_cast<char>(conversion);
    ++p;
    out += FormatOne(spec, cursorArgs);
  }
  va_end(cursorArgs);
  return out;
}

QorStreamLogger::QorStreamLogger(std::FILE* stream, int32_t threshold)
    : stream_(stream), threshold_(threshold) {}

QorStreamLogger::~QorStreamLogger() = default;

const char16_t* QorStreamLogger::Name() const { return u"stream"; }

int32_t QorStreamLogger::Threshold() const { return threshold_; }

void QorStreamLogger::SetThreshold(int32_t level) { threshold_ = level; }

int32_t QorStreamLogger::IsEnabled(int32_t level) {
  return level >= threshold_ ? 1 : 0;
}

void QorStreamLogger::WriteLine(const std::string& line) {
  if (stream_ == nullptr) return;
  std::string text = line;
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';  // one message, one line
  }
  text.push_back('\n');
  // The newline is already part of the text, so the line goes out in one call and is flushed at
  // once, leaving nothing in the buffer if the process dies. A null stream drops the line earlier.
  std::fwrite(text.data(), 1, text.size(), stream_);
  std::fflush(stream_);
}

void QorStreamLogger::WriteText(int32_t level, const char16_t* text) {
  if (!IsEnabled(level)) return;
  WriteLine(QorUtf16ToUtf8(text));
}

void QorStreamLogger::WriteFormattedV(int32_t level, const char16_t* format,
                                      va_list args) {
  // Tested before formatting, so a message below the threshold costs no conversion and its
  // arguments are not read.
  if (!IsEnabled(level)) return;
  WriteLine(QorFormatUtf8(format, args));
}

void QorStreamLogger::WriteFormatted(int32_t level, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  WriteFormattedV(level, format, args);
  va_end(args);
}

void QorStreamLogger::Flush() {
  if (stream_ != nullptr) std::fflush(stream_);
}

extern "C" {

// Takes no lock. Seeing the flag set through the acquire load also makes the pointer stored before
// it visible. The result is null when null was set on purpose.
HostLogger* QorGetDefaultLogger() {
  if (defaultLoggerSet.load(std::memory_order_acquire)) {
    return defaultLogger.load(std::memory_order_acquire);
  }
  return &BuiltInLogger();
}

// The mutex makes reading the previous logger and replacing it one step among concurrent setters.
// Only the pointer is kept, so the caller must keep the logger alive while it may be used. The
// first call returns the built-in logger, which can be passed back later to restore it.
HostLogger* QorSetDefaultLogger(HostLogger* logger) {
  std::lock_guard<std::mutex> lock(DefaultLoggerMutex());
  HostLogger* previous = QorGetDefaultLogger();
  // The pointer goes in before the flag, otherwise a reader could see the flag set and still fetch
  // the old pointer.
  defaultLogger.store(logger, std::memory_order_release);
  defaultLoggerSet.store(true, std::memory_order_release);
  return previous;
}

// Returns to the built-in logger, unlike setting null, which leaves null as the default. The flag
// is cleared first, so that later readers no longer turn to the pointer.
void QorResetDefaultLogger() {
  std::lock_guard<std::mutex> lock(DefaultLoggerMutex());
  defaultLoggerSet.store(false, std::memory_order_release);
  defaultLogger.store(nullptr, std::memory_order_release);
}

}  // extern "C"
