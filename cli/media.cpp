#include "cli/media.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "cli/errors.h"
#include "cli/output_file.h"
#include "cli/subprocess.h"

namespace erasefx::cli {
namespace {

const char* const kStillExtensions[] = {".png", ".jpg",  ".jpeg", ".bmp", ".tif", ".tiff",
                                        ".webp", ".ppm", ".pgm",  ".pnm", ".jp2"};

std::string FfmpegPath(const std::string& forWhat) {
  const std::string ffmpeg = FindProgram("ffmpeg");
  if (ffmpeg.empty())
    throw Failure(forWhat + " needs the ffmpeg program, which is not installed (not found on PATH); "
                  "use .y4m clips or images instead");
  return ffmpeg;
}

void RequireReadable(const std::string& path) {
  if (access(path.c_str(), R_OK) != 0) throw Failure("cannot read " + path + ": " + ErrnoText(errno));
}

class StillSource final : public FrameSource {
 public:
  explicit StillSource(const std::string& path) {
    name_ = path;
    RequireReadable(path);
    picture_.bgr = cv::imread(path, cv::IMREAD_COLOR);
    if (picture_.bgr.empty()) throw Failure("cannot read " + path + ": not a picture that can be decoded");
    stream_.width = picture_.bgr.cols;
    stream_.height = picture_.bgr.rows;
  }
  bool IsClip() const override { return false; }
  const Y4mStream& stream() const override { return stream_; }
  bool Next(Picture& picture) override {
    picture = picture_;
    return true;
  }

 private:
  Picture picture_;
  Y4mStream stream_;
};

class ClipSource : public FrameSource {
 public:
  bool IsClip() const override { return true; }
  const Y4mStream& stream() const override { return reader_->stream(); }
  bool Next(Picture& picture) override {
    picture = Picture{};
    return reader_->Next(picture.yuv);
  }

 protected:
  std::unique_ptr<Y4mReader> reader_;
};

class Y4mFileSource final : public ClipSource {
 public:
  explicit Y4mFileSource(const std::string& path) {
    name_ = path;
    if (path == "-") {
      reader_ = std::make_unique<Y4mReader>(stdin, "standard input");
      return;
    }
    RequireReadable(path);
    file_ = std::fopen(path.c_str(), "rb");
    if (file_ == nullptr) throw Failure("cannot read " + path + ": " + ErrnoText(errno));
    reader_ = std::make_unique<Y4mReader>(file_, path);
  }
  ~Y4mFileSource() override {
    reader_.reset();
    if (file_ != nullptr) std::fclose(file_);
  }

 private:
  std::FILE* file_ = nullptr;
};

// Any container ffmpeg reads, decoded to 8-bit 4:2:0 y4m through a pipe.
class FfmpegSource final : public ClipSource {
 public:
  explicit FfmpegSource(const std::string& path) {
    name_ = path;
    RequireReadable(path);
    const std::string ffmpeg = FfmpegPath("reading " + path);
    child_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{ffmpeg, "-nostdin", "-v", "error", "-i", path, "-f",
                                 "yuv4mpegpipe", "-pix_fmt", "yuv420p", "-"},
        ChildProcess::Pipe::kFromChild);
    try {
      reader_ = std::make_unique<Y4mReader>(child_->stream(), path);
    } catch (const Failure&) {
      child_->Finish();
      throw Failure("ffmpeg could not decode " + path);
    }
  }
  bool Next(Picture& picture) override {
    if (ClipSource::Next(picture)) return true;
    reader_.reset();
    if (!child_->Finish()) throw Failure("ffmpeg failed while decoding " + name_);
    return false;
  }

 private:
  std::unique_ptr<ChildProcess> child_;
};

std::vector<uint8_t> EncodeStill(const Picture& picture, const std::string& path) {
  std::vector<uint8_t> bytes;
  bool encoded = false;
  try {
    encoded = cv::imencode(LowerExtension(path), AsBgr(picture), bytes);
  } catch (const cv::Exception&) {
    encoded = false;
  }
  if (!encoded) throw Failure("cannot encode " + path + " (unknown picture type)");
  return bytes;
}

void WriteStillFile(OutputFile& file, const std::vector<uint8_t>& bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) != bytes.size())
    throw Failure("cannot write " + file.path() + ": " + ErrnoText(errno));
  file.Close();
}

class StillSink final : public FrameSink {
 public:
  explicit StillSink(const std::string& path) : path_(path) {}
  void Write(const Picture& picture) override {
    if (file_) throw Failure(path_ + " takes one picture only");
    const std::vector<uint8_t> bytes = EncodeStill(picture, path_);
    file_ = std::make_unique<OutputFile>(path_);
    WriteStillFile(*file_, bytes);
  }
  void Commit() override {
    if (!file_) throw Failure("nothing was drawn for " + path_);
    file_->Commit();
  }

 private:
  std::string path_;
  std::unique_ptr<OutputFile> file_;
};

class PatternSink final : public FrameSink {
 public:
  explicit PatternSink(const std::string& pattern) : pattern_(pattern) {}
  void Write(const Picture& picture) override {
    char name[4096];
    std::snprintf(name, sizeof(name), pattern_.c_str(), static_cast<int>(files_.size()));
    const std::vector<uint8_t> bytes = EncodeStill(picture, name);
    files_.push_back(std::make_unique<OutputFile>(name));
    WriteStillFile(*files_.back(), bytes);
  }
  void Commit() override {
    for (auto& file : files_) file->Commit();
  }

 private:
  std::string pattern_;
  std::vector<std::unique_ptr<OutputFile>> files_;
};

class Y4mSink : public FrameSink {
 public:
  void Write(const Picture& picture) override { writer_->Write(AsYuv(picture)); }

 protected:
  std::unique_ptr<Y4mWriter> writer_;
};

class Y4mFileSink final : public Y4mSink {
 public:
  Y4mFileSink(const std::string& path, const Y4mStream& stream) {
    if (path == "-") {
      writer_ = std::make_unique<Y4mWriter>(stdout, stream, "standard output");
      return;
    }
    file_ = std::make_unique<OutputFile>(path);
    writer_ = std::make_unique<Y4mWriter>(file_->stream(), stream, path);
  }
  void Commit() override {
    if (file_) {
      file_->Commit();
    } else if (std::fflush(stdout) != 0) {
      throw Failure("cannot write standard output: " + ErrnoText(errno));
    }
  }

 private:
  std::unique_ptr<OutputFile> file_;
};

// Any container ffmpeg writes, encoded from y4m streamed through a pipe into
// a temporary file that is renamed into place once ffmpeg succeeds.
class FfmpegSink final : public Y4mSink {
 public:
  FfmpegSink(const std::string& path, const Y4mStream& stream) : path_(path) {
    const std::string ffmpeg = FfmpegPath("writing " + path);
    file_ = std::make_unique<OutputFile>(path);
    file_->Close();
    child_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{ffmpeg, "-nostdin", "-v", "error", "-y", "-f", "yuv4mpegpipe",
                                 "-i", "-", file_->temporaryPath()},
        ChildProcess::Pipe::kToChild);
    writer_ = std::make_unique<Y4mWriter>(child_->stream(), stream, "ffmpeg for " + path);
  }
  void Commit() override {
    writer_.reset();
    if (!child_->Finish()) throw Failure("ffmpeg failed while encoding " + path_);
    file_->Commit();
  }

 private:
  std::string path_;
  std::unique_ptr<OutputFile> file_;
  std::unique_ptr<ChildProcess> child_;
};

}  // namespace

bool IsStillName(const std::string& path) {
  const std::string extension = LowerExtension(path);
  for (const char* still : kStillExtensions)
    if (extension == still) return true;
  return false;
}

std::unique_ptr<FrameSource> FrameSource::Open(const std::string& path) {
  if (path == "-" || LowerExtension(path) == ".y4m") return std::make_unique<Y4mFileSource>(path);
  if (IsStillName(path)) return std::make_unique<StillSource>(path);
  return std::make_unique<FfmpegSource>(path);
}

bool FrameSink::IsSingleStill(const std::string& path) {
  return IsStillName(path) && path.find('%') == std::string::npos;
}

void FrameSink::CheckPattern(const std::string& path) {
  int conversions = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '%') continue;
    if (i + 1 < path.size() && path[i + 1] == '%') {
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < path.size() && j < i + 4 && path[j] >= '0' && path[j] <= '9') ++j;
    if (j >= path.size() || path[j] != 'd')
      throw UsageError("the output pattern " + path + " needs one %d (like frame-%04d.png)");
    ++conversions;
    i = j;
  }
  if (conversions != 1)
    throw UsageError("the output pattern " + path + " needs exactly one %d (like frame-%04d.png)");
}

std::unique_ptr<FrameSink> FrameSink::Open(const std::string& path, const Y4mStream& stream) {
  if (path == "-" || LowerExtension(path) == ".y4m") return std::make_unique<Y4mFileSink>(path, stream);
  if (path.find('%') != std::string::npos && IsStillName(path)) {
    CheckPattern(path);
    return std::make_unique<PatternSink>(path);
  }
  if (IsStillName(path)) return std::make_unique<StillSink>(path);
  return std::make_unique<FfmpegSink>(path, stream);
}

}  // namespace erasefx::cli
