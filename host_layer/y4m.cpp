/*
 * Reads and writes y4m clips over streams the caller owns. The reader takes the header once, when
 * constructed, and each Next then consumes one marker line and one block of planes whose size
 * follows from that header. The writer emits its header when constructed and holds every later
 * frame to that size. Both move strictly forward through the stream, and failures are thrown with
 * the clip's name in the message.
 */
#include "host_layer/y4m.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "host_layer/errors.h"

namespace erasefx::hosting {
namespace {

// Bounds what ReadLine gathers from a file that has no newline, such as a binary one.
constexpr size_t kLongestLine = 4096;
constexpr int kLargestSide = 1 << 16;
// Needed beside the limit on each side: 65536 x 65536 passes both side checks but is 2^32 pixels,
// while 65536 x 4096 is exactly at this limit.
constexpr long long kMostPixels = 1LL << 28;

// One line without its newline; false at end of file before any byte.
// Throws when the line is longer than any real header.
bool ReadLine(std::FILE* file, const std::string& name, std::string& line) {
  line.clear();
  int c;
  while ((c = std::fgetc(file)) != EOF && c != '\n') {
    line.push_back(static_cast<char>(c));
    if (line.size() > kLongestLine)
      throw Failure(name + ": not a y4m clip (header line too long)");
  }
  // A read error is tested before the clean end, otherwise a failing disk at a frame boundary
  // would pass for the end of the clip.
  if (c == EOF && std::ferror(file))
    throw Failure(name + ": read error: " + ErrnoText(errno));
  if (c == EOF && line.empty()) return false;
  if (c == EOF) throw Failure(name + ": truncated clip (line without its end)");
  return true;
}

// An out-of-range number needs no errno check, since strtol clamps it to a limit of long, which
// the range test refuses. Zero is refused too, so a width or height of 0 in ReadHeader can only
// mean that the tag was absent.
int ParseSide(const std::string& text, const std::string& name) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value <= 0 || value > kLargestSide)
    throw Failure(name + ": bad frame size \"" + text + "\" in the y4m header");
  return static_cast<int>(value);
}

}  // namespace

// The match is exact and not by prefix, because a tag such as "420p10" names samples deeper than 8
// bits.
bool Y4mReader::IsPlain420(const std::string& chroma) {
  return chroma == "420" || chroma == "420jpeg" || chroma == "420paldv" ||
         chroma == "420mpeg2";
}

Y4mReader::Y4mReader(std::FILE* stream, std::string name)
    : file_(stream), name_(std::move(name)) {
  header_ = ReadHeader(file_, name_);
  if (!IsPlain420(header_.chroma))
    throw Failure(name_ + ": chroma layout \"" + header_.chroma +
                  "\" is not supported (8-bit 4:2:0 only)");
}

Y4mStream Y4mReader::ReadHeader(std::FILE* file, const std::string& name) {
  Y4mStream header;
  std::string line;
  if (!ReadLine(file, name, line) || line.rfind("YUV4MPEG2", 0) != 0)
    throw Failure(name + ": not a y4m clip (no YUV4MPEG2 header)");
  // Skips the nine characters of "YUV4MPEG2", leaving the tags separated by blanks.
  std::istringstream tokens(line.substr(9));
  std::string token;
  while (tokens >> token) {
    // Extraction never yields an empty token, so token[0] exists. "W1920" splits into the letter W
    // and the value "1920"; a repeated tag replaces the earlier one.
    const std::string value = token.substr(1);
    switch (token[0]) {
      case 'W': header.width = ParseSide(value, name); break;
      case 'H': header.height = ParseSide(value, name); break;
      case 'F': header.rate = value; break;
      case 'A': header.aspect = value; break;
      case 'I': header.interlace = value; break;
      case 'C': header.chroma = value; break;
      case 'X':
        if (value.rfind("COLORRANGE=", 0) == 0) header.range = value.substr(11);
        break;  // other X comments carry nothing we use
      default: break;
    }
  }
  if (header.width == 0 || header.height == 0)
    throw Failure(name + ": the y4m header gives no frame size");
  // Widened before multiplying, since two sides of 65536 would overflow an int.
  if (static_cast<long long>(header.width) * header.height > kMostPixels)
    throw Failure(name + ": frames of " + std::to_string(header.width) + "x" +
                  std::to_string(header.height) + " are too large");
  return header;
}

// The end of the clip is accepted only where a marker line would begin; anything shorter after
// that throws. Parameters following FRAME on its line are ignored.
bool Y4mReader::Next(Yuv420& frame) {
  std::string line;
  if (!ReadLine(file_, name_, line)) return false;
  if (line.rfind("FRAME", 0) != 0)
    throw Failure(name_ + ": malformed frame " + std::to_string(framesRead_) +
                  " (no FRAME marker)");
  frame = Yuv420::Blank(header_.width, header_.height);
  // One read fills all the planes, as they lie back to back in the buffer in file order.
  const size_t got = std::fread(frame.bytes.data(), 1, frame.bytes.size(), file_);
  if (got != frame.bytes.size())
    throw Failure(name_ + ": truncated frame " + std::to_string(framesRead_) + " (" +
                  std::to_string(got) + " of " + std::to_string(frame.bytes.size()) +
                  " bytes)");
  ++framesRead_;
  return true;
}

Y4mWriter::Y4mWriter(std::FILE* stream, const Y4mStream& header, std::string name)
    : file_(stream), name_(std::move(name)), header_(header) {
  // A layout tag outside the plain 4:2:0 set is written as 420jpeg, so the header always agrees
  // with the Yuv420 frames that follow.
  const std::string chroma =
      Y4mReader::IsPlain420(header.chroma) ? header.chroma : "420jpeg";
  const std::string line =
      "YUV4MPEG2 W" + std::to_string(header.width) + " H" +
      std::to_string(header.height) + " F" + header.rate + " I" + header.interlace +
      " A" + header.aspect + " C" + chroma +
      (header.range.empty() ? "" : " XCOLORRANGE=" + header.range) + "\n";
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size())
    throw Failure("cannot write " + name_ + ": " + ErrnoText(errno));
}

void Y4mWriter::Write(const Yuv420& frame) {
  // The format stores no size per frame, so a frame of another size would shift everything after
  // it for a reader.
  if (frame.width != header_.width || frame.height != header_.height)
    throw Failure("frame of a different size for " + name_);
  static const char kMarker[] = "FRAME\n";
  // The count is 6 and not sizeof(kMarker), which would also write the terminating zero.
  if (std::fwrite(kMarker, 1, 6, file_) != 6 ||
      std::fwrite(frame.bytes.data(), 1, frame.bytes.size(), file_) !=
          frame.bytes.size())
    throw Failure("cannot write " + name_ + ": " + ErrnoText(errno));
}

}  // namespace erasefx::hosting
