/*
 * Gives a writer a place to put its output: a temporary file that Commit renames onto the
 * destination, or the FIFO or character device itself. The constructor follows links, chooses
 * between the two and creates the temporary file; the caller then writes through stream() or to
 * temporaryPath(). Commit closes before it renames, so a write error surfaces while the old
 * destination is still intact. The flags direct_ and committed_ tell the destructor whether a
 * temporary file is left to remove.
 */
#include "cli/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "cli/interrupt.h"
#include "host_layer/errors.h"

namespace erasefx::cli {
using namespace erasefx::hosting;  // the host library the command is built on

std::string Extension(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder: "a.b/clip" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return "";
  // A leading dot marks a hidden file, so ".png" and "dir/.png" have no extension, while
  // "a.tar.gz" gives ".gz".
  if (dot == 0 || (slash != std::string::npos && dot == slash + 1)) return "";
  return path.substr(dot);
}

std::string LowerExtension(const std::string& path) {
  std::string extension = Extension(path);
  for (char& c : extension)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

namespace {

// The file `path` names once its links are followed (to a file that may not
// exist yet); `path` itself when it is no link. A relative link is read
// from its own folder.
std::string FollowLinks(const std::string& path) {
  std::string current = path;
  // The hop limit ends a cycle such as a -> b -> a, which then fails with ELOOP instead of looping
  // forever.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat status;
    if (lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
      return current;
    std::vector<char> text(4096);
    const ssize_t length = readlink(current.c_str(), text.data(), text.size() - 1);
    if (length <= 0) return current;
    const std::string target(text.data(), static_cast<size_t>(length));
    const size_t slash = current.rfind('/');
    // An absolute target replaces the whole path; a relative one is joined to the link's folder,
    // so "/d/a" pointing to "b/c" becomes "/d/b/c".
    current = target[0] == '/' || slash == std::string::npos
                  ? target
                  : current.substr(0, slash + 1) + target;
  }
  throw Failure("cannot write " + path + ": " + ErrnoText(ELOOP));
}

bool IsStreamFile(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 &&
         (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode));
}

}  // namespace

bool OutputFile::IsStream(const std::string& path) { return IsStreamFile(path); }

OutputFile::OutputFile(const std::string& path, Use use)
    : path_(path), target_(FollowLinks(path)) {
  // A scratch file skips this branch: even beside a FIFO it needs a real file of its own.
  if (use == Use::kOutput && IsStreamFile(target_)) {
    direct_ = true;
    temporary_ = target_;
    return;
  }
  const size_t slash = target_.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "" : target_.substr(0, slash + 1);
  const std::string base =
      slash == std::string::npos ? target_ : target_.substr(slash + 1);
  const std::string extension = Extension(base);
  // "out/clip.mp4" gives "out/.clip.mp4.XXXXXX.mp4". Staying in the target's folder keeps the
  // rename within one filesystem, where it can replace the file in one step.
  std::string pattern = folder + "." + base + ".XXXXXX" + extension;
  // mkstemps overwrites the X's in place, so it needs a writable, null-terminated buffer; the
  // suffix length tells it where they end.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = -1;
  int error = 0;
  // Recorded as it is made, so an interrupted run removes it.
  temporary_ = MakeTemporary([&]() -> std::string {
    fd = mkstemps(name.data(), static_cast<int>(extension.size()));
    error = errno;
    return fd < 0 ? "" : name.data();
  });
  if (fd < 0) throw Failure("cannot write " + path + ": " + ErrnoText(error));
  // mkstemps makes the file private; give it the usual permissions.
  const mode_t mask = umask(0);
  // The mask can be read only by setting it, so it is put back at once. A mask of 022 makes the
  // file 0644.
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  file_ = fdopen(fd, "wb");
  if (file_ == nullptr) {
    close(fd);
    unlink(temporary_.c_str());
    ForgetTemporary(temporary_);
    throw Failure("cannot write " + path + ": " + ErrnoText(errno));
  }
}

std::FILE* OutputFile::stream() {
  if (file_ == nullptr && direct_ && !committed_) {
    file_ = std::fopen(target_.c_str(), "wb");
    if (file_ == nullptr)
      throw Failure("cannot write " + path_ + ": " + ErrnoText(errno));
  }
  return file_;
}

OutputFile::~OutputFile() {
  if (file_ != nullptr) std::fclose(file_);
  // Scratch files end here too, as does an output whose Commit was never reached or failed. A
  // direct target is not ours to delete.
  if (!committed_ && !direct_) {
    unlink(temporary_.c_str());
    ForgetTemporary(temporary_);
  }
}

void OutputFile::Close() {
  if (file_ == nullptr) return;
  // ferror catches a write that failed earlier, which a successful last flush would not show.
  const bool flushed = std::fflush(file_) == 0 && !std::ferror(file_);
  const int error = errno;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!flushed || !closed)
    throw Failure("cannot write " + path_ + ": " + ErrnoText(error));
}

void OutputFile::Commit() {
  Close();
  committed_ = true;
  if (direct_) return;
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    // Marked uncommitted again so that the destructor still removes the temporary file.
    committed_ = false;
    throw Failure("cannot write " + path_ + ": " + ErrnoText(errno));
  }
  ForgetTemporary(temporary_);
}

}  // namespace erasefx::cli
