// Outputs are written to a temporary file in the destination's folder and
// renamed into place only on success, so a failure never leaves a
// half-written file and an existing file is replaced only by a complete one.
#pragma once

#include <cstdio>
#include <string>

namespace erasefx::cli {

class OutputFile {
 public:
  // Creates the temporary file beside `path` (keeping its extension, so
  // programs that choose a format by name still can). Throws Failure.
  explicit OutputFile(const std::string& path);
  ~OutputFile();  // removes the temporary file unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  std::FILE* stream() { return file_; }
  const std::string& temporaryPath() const { return temporary_; }
  const std::string& path() const { return path_; }

  // Flushes and closes the stream (when still open) but keeps the
  // temporary file; throws Failure on a write error.
  void Close();
  // Closes and renames the temporary file to the destination.
  void Commit();

 private:
  std::string path_;
  std::string temporary_;
  std::FILE* file_ = nullptr;
  bool committed_ = false;
};

// The extension of `path` with its dot (".png"), or "".
std::string Extension(const std::string& path);
// `path`'s extension in lower case.
std::string LowerExtension(const std::string& path);

}  // namespace erasefx::cli
