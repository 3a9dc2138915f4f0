/*
 * Encodes drawn pictures into image files, either a single still or one file per frame. Both sinks
 * encode in memory before they open an output file, so a picture that cannot be encoded leaves no
 * new file open. Write fills and closes each file, and Commit, called after the last Write,
 * commits what was written.
 */
#include "cli/still_sink.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "cli/output_file.h"
#include "host_layer/errors.h"

namespace erasefx::cli {
using namespace erasefx::hosting;  // the host library the command is built on
namespace {

std::vector<uint8_t> EncodeStill(const Picture& picture, const std::string& path) {
  std::vector<uint8_t> bytes;
  bool encoded = false;
  try {
    // The extension picks the encoder. OpenCV may throw or return false, and both end in the same
    // Failure.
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
    // file_ also marks that a picture was taken. It is set only after encoding succeeds.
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
    // The count of files so far is the frame number: with "f%03d.png" the third frame becomes
    // f002.png.
    std::snprintf(name, sizeof(name), pattern_.c_str(),
                  static_cast<int>(files_.size()));
    const std::vector<uint8_t> bytes = EncodeStill(picture, name);
    files_.push_back(std::make_unique<OutputFile>(name));
    WriteStillFile(*files_.back(), bytes);
  }
  void Commit() override {
    // With no frames this does nothing, where StillSink throws.
    for (auto& file : files_) file->Commit();
  }

 private:
  std::string pattern_;
  std::vector<std::unique_ptr<OutputFile>> files_;
};

}  // namespace

std::unique_ptr<FrameSink> OpenStillSink(const std::string& path) {
  return std::make_unique<StillSink>(path);
}

std::unique_ptr<FrameSink> OpenPatternSink(const std::string& pattern) {
  return std::make_unique<PatternSink>(pattern);
}

}  // namespace erasefx::cli
