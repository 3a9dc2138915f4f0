// The y4m clip format, 4:2:0 only: a header line, then per frame a "FRAME"
// line and the three planes.
#pragma once

#include <cstdio>
#include <string>

#include "host_layer/picture.h"

namespace erasefx::hosting {

// What a clip's header says beyond its size; copied to the clips we write.
struct Y4mStream {
  int width = 0;
  int height = 0;
  std::string rate = "25:1";    // F
  std::string aspect = "1:1";   // A
  std::string interlace = "p";  // I
  std::string chroma = "420jpeg";
  // XCOLORRANGE: "FULL" or "LIMITED" as the header says; "" when it says
  // nothing (limited range is then assumed).
  std::string range;

  bool IsFullRange() const { return range == "FULL"; }
};

class Y4mReader {
 public:
  // Reads the header from `stream` (not owned); `name` is used in messages.
  // Throws Failure for a header that is not y4m or not 4:2:0.
  Y4mReader(std::FILE* stream, std::string name);
  // Only the header, of any chroma layout; the stream is left at the first
  // frame. Throws Failure for a header that is not y4m.
  static Y4mStream ReadHeader(std::FILE* stream, const std::string& name);
  // The chroma layout is the renderers' own: 8-bit 4:2:0.
  static bool IsPlain420(const std::string& chroma);

  const Y4mStream& stream() const { return header_; }
  // The next frame; false at the end of the clip. Throws Failure for a
  // truncated or malformed frame.
  bool Next(Yuv420& frame);
  int framesRead() const { return framesRead_; }

 private:
  std::FILE* file_;
  std::string name_;
  Y4mStream header_;
  int framesRead_ = 0;
};

class Y4mWriter {
 public:
  // Writes the header to `stream` (not owned).
  Y4mWriter(std::FILE* stream, const Y4mStream& header, std::string name);
  void Write(const Yuv420& frame);

 private:
  std::FILE* file_;
  std::string name_;
  Y4mStream header_;
};

}  // namespace erasefx::hosting
