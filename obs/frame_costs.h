// What one run of a transition cost the plugin per frame, in its three
// parts: reading the two scenes back from the GPU, drawing on the CPU, and
// uploading and drawing the result. Logged when the transition ends, so a
// streamer sees whether the machine keeps up.
#pragma once

#include <cstdint>
#include <string>

namespace erasefx::obs {

enum class Part { kReadBack = 0, kDraw = 1, kUpload = 2 };

class FrameCosts {
 public:
  void Add(Part part, int64_t nanoseconds);
  // Ends a frame: its total counts towards the slowest frame. Returns it.
  int64_t EndFrame();
  int64_t frames() const { return frames_; }
  void Clear() { *this = FrameCosts(); }

  // "31 frames at 1280x720: read-back 1.20 ms, draw 3.40 ms, upload 0.50 ms
  // per frame on average, 5.10 ms in all; slowest frame 7.00 ms".
  std::string Summary(int width, int height) const;

 private:
  int64_t total_[3] = {0, 0, 0};
  int64_t frame_ = 0;    // the current frame's sum
  int64_t slowest_ = 0;  // the largest frame sum
  int64_t frames_ = 0;
};

}  // namespace erasefx::obs
