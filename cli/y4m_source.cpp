#include "cli/y4m_source.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "host_layer/errors.h"

namespace erasefx::cli {
using namespace erasefx::hosting;  // the host library the command is built on
namespace {

class Y4mFileSource final : public ClipSource {
  // XCOLORRANGE, the one colour tag a y4m header carries.
  void TakeRangeFromHeader() {
    const std::string& range = reader_->stream().range;
    if (range == "FULL") facts_.colour.range = "pc";
    if (range == "LIMITED") facts_.colour.range = "tv";
  }

 public:
  explicit Y4mFileSource(const std::string& path) {
    name_ = path == "-" ? "standard input" : path;
    facts_.frames = -1;
    if (path == "-") {
      reader_ = std::make_unique<Y4mReader>(stdin, name_);
      TakeRangeFromHeader();
      return;
    }
    RequireReadable(path);
    file_ = std::fopen(path.c_str(), "rb");
    if (file_ == nullptr)
      throw Failure("cannot read " + path + ": " + ErrnoText(errno));
    reader_ = std::make_unique<Y4mReader>(file_, path);
    TakeRangeFromHeader();
    // Frames without parameters: the size gives the count.
    const long header = std::ftell(file_);
    struct stat status;
    const Y4mStream& s = reader_->stream();
    if (header > 0 && fstat(fileno(file_), &status) == 0 &&
        S_ISREG(status.st_mode)) {
      const int64_t body = static_cast<int64_t>(status.st_size) - header;
      const int64_t frameBytes =
          static_cast<int64_t>(6 + Yuv420::ByteCount(s.width, s.height));
      facts_.frames = body / frameBytes;
      facts_.framesExact = true;
      // A clip that ends inside a frame, or whose frames carry parameters,
      // is not counted: its reading says what it holds.
      facts_.framesCounted = body % frameBytes == 0;
    }
  }
  ~Y4mFileSource() override {
    reader_.reset();
    if (file_ != nullptr) std::fclose(file_);
  }

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace

std::unique_ptr<FrameSource> OpenY4mClip(const std::string& path) {
  return std::make_unique<Y4mFileSource>(path);
}

Y4mStream PeekY4m(const std::string& path) {
  RequireReadable(path);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr)
    throw Failure("cannot read " + path + ": " + ErrnoText(errno));
  try {
    const Y4mStream stream = Y4mReader::ReadHeader(file, path);
    std::fclose(file);
    return stream;
  } catch (...) {
    std::fclose(file);
    throw;
  }
}

std::string Y4mPixelFormat(const std::string& chroma) {
  if (Y4mReader::IsPlain420(chroma)) return "yuv420p";
  if (chroma == "mono") return "gray";
  // 444 is yuv444p; 444p10 is yuv444p10le.
  if (chroma.find_first_not_of("0123456789") == std::string::npos)
    return "yuv" + chroma + "p";
  if (chroma.rfind("4", 0) == 0) return "yuv" + chroma + "le";
  return "C" + chroma;
}

}  // namespace erasefx::cli
