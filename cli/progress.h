// The progress bar of multi-frame work, on standard error when it is a
// terminal: frames done, frames per second and the time left.
#pragma once

#include <chrono>
#include <cstdint>

namespace erasefx::cli {

class ProgressBar {
 public:
  // `total` 0 means unknown (a clip still being read).
  ProgressBar(int64_t total, bool quiet);
  ~ProgressBar();
  void SetTotal(int64_t total) { total_ = total; }
  void Advance();
  void Finish();

 private:
  void Draw(bool last);

  bool enabled_;
  int64_t total_;
  int64_t done_ = 0;
  bool finished_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDraw_;
};

}  // namespace erasefx::cli
