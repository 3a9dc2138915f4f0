/*
 * Counts finished frames and redraws one status line on standard error in place. The caller uses
 * Advance once per frame and Finish at the end; both go through Draw, which works out the bar,
 * rate and time left from the shared frame count and start time.
 */
#include "cli/progress.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "host_layer/counts.h"

namespace erasefx::cli {
using namespace erasefx::hosting;  // the host library the command is built on

// start_ is declared before lastDraw_, so it is already set when lastDraw_ copies it.
ProgressBar::ProgressBar(int64_t total, bool quiet)
    : enabled_(!quiet && isatty(STDERR_FILENO) == 1),
      total_(total),
      start_(std::chrono::steady_clock::now()),
      lastDraw_(start_) {}

ProgressBar::~ProgressBar() {
  // An interrupted bar still ends its line, so an error message that
  // follows starts on a line of its own.
  if (enabled_ && !finished_ && done_ > 0) std::fputc('\n', stderr);
}

void ProgressBar::Advance() {
  ++done_;
  const auto now = std::chrono::steady_clock::now();
  if (now - lastDraw_ >= std::chrono::milliseconds(100)) {
    lastDraw_ = now;
    Draw(false);
  }
}

void ProgressBar::Finish() {
  if (finished_) return;
  Draw(true);
  finished_ = true;
}

void ProgressBar::Draw(bool last) {
  if (!enabled_) return;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_)
          .count();
  const double rate = seconds > 0 ? done_ / seconds : 0.0;
  constexpr int kBarWidth = 30;
  std::string bar;
  char left[32] = "";
  if (total_ > 0) {
    // Integer division rounds down: 50 of 200 frames fill 30 * 50 / 200 = 7 cells. Clamping to
    // total_ keeps kBarWidth - filled from going negative.
    const int64_t filled = kBarWidth * (done_ < total_ ? done_ : total_) / total_;
    bar = "[" + std::string(static_cast<size_t>(filled), '#') +
          std::string(static_cast<size_t>(kBarWidth - filled), '.') + "] ";
    if (rate > 0 && done_ < total_) {
      const long remaining = ToCount(static_cast<double>(total_ - done_) / rate);
      std::snprintf(left, sizeof(left), ", %ld:%02ld left", remaining / 60,
                    remaining % 60);
    }
  }
  const std::string count =
      total_ > 0 ? std::to_string(100 * (done_ < total_ ? done_ : total_) / total_) +
                       "% " + std::to_string(done_) + "/" + std::to_string(total_)
                 : std::to_string(done_);
  // The erase sequence clears what a longer earlier line left behind.
  std::fprintf(stderr, "\r%s%s frames, %.1f fps%s\033[K%s", bar.c_str(),
               count.c_str(), rate, left, last ? "\n" : "");
  std::fflush(stderr);
}

}  // namespace erasefx::cli
