// A y4m clip as an output: a file, or standard output ("-").
#pragma once

#include <memory>
#include <string>

#include "cli/frame_sink.h"
#include "host_layer/y4m.h"

namespace erasefx::cli {

// Frames written through a y4m writer.
class Y4mSink : public FrameSink {
 public:
  void Write(const hosting::Picture& picture) override {
    writer_->Write(hosting::AsYuv(picture));
  }

 protected:
  std::unique_ptr<hosting::Y4mWriter> writer_;
};

// The clip at `path`, or standard output for "-".
std::unique_ptr<FrameSink> OpenY4mSink(const std::string& path,
                                       const hosting::Y4mStream& stream);

}  // namespace erasefx::cli
