// Outputs are written to a temporary file in the destination's folder and
// renamed into place only on success, so a failure never leaves a
// half-written file and an existing file is replaced only by a complete one.
// A link given as the destination is written through: the file it names is
// replaced, in that file's own folder, and the link stays. A FIFO or a
// device is written directly, as standard output is.
#pragma once

#include <cstdio>
#include <string>

namespace erasefx::cli {

class OutputFile {
 public:
  enum class Use {
    kOutput,   // becomes `path` on Commit
    kScratch,  // a temporary file beside `path` that is never committed
  };

  // Creates the temporary file beside `path` (keeping its extension, so
  // programs that choose a format by name still can). Throws Failure.
  explicit OutputFile(const std::string& path, Use use = Use::kOutput);
  ~OutputFile();  // removes the temporary file unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // True when `path` (through any links) is a FIFO or a device: it is
  // written directly, never replaced.
  static bool IsStream(const std::string& path);
  bool direct() const { return direct_; }

  // Opened on first use for a FIFO, which waits for its reader.
  std::FILE* stream();
  // The file to write: the temporary one, or the FIFO itself.
  const std::string& temporaryPath() const { return temporary_; }
  const std::string& path() const { return path_; }

  // Flushes and closes the stream (when still open) but keeps the
  // temporary file; throws Failure on a write error.
  void Close();
  // Closes and renames the temporary file to the destination.
  void Commit();

 private:
  std::string path_;
  std::string target_;  // `path_` with its links followed
  std::string temporary_;
  std::FILE* file_ = nullptr;
  bool direct_ = false;
  bool committed_ = false;
};

// The extension of `path` with its dot (".png"), or "".
std::string Extension(const std::string& path);
// `path`'s extension in lower case.
std::string LowerExtension(const std::string& path);

}  // namespace erasefx::cli
