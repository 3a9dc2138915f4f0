/*
 * Opens a y4m writer on a file or on standard output, and completes that output on Commit. The
 * inherited Write sends each frame through the writer made in the constructor, so only opening and
 * committing differ between the two targets.
 */
#include "cli/y4m_sink.h"

#include <cerrno>
#include <cstdio>

#include "cli/output_file.h"
#include "host_layer/errors.h"

namespace erasefx::cli {
using namespace erasefx::hosting;  // the host library the command is built on
namespace {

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
    // No file_ means standard output, where flushing brings out a late write error.
    if (file_) {
      file_->Commit();
    } else if (std::fflush(stdout) != 0) {
      throw Failure("cannot write standard output: " + ErrnoText(errno));
    }
  }

 private:
  std::unique_ptr<OutputFile> file_;
};

}  // namespace

std::unique_ptr<FrameSink> OpenY4mSink(const std::string& path,
                                       const Y4mStream& stream) {
  return std::make_unique<Y4mFileSink>(path, stream);
}

}  // namespace erasefx::cli
