// The CPU part of one transition frame in OBS: the two scenes' pictures as
// OBS's textures hold them (R, G, B, A bytes, top row first, any row
// step) taken in, one frame drawn by the host library exactly as the
// erasefx command draws it, and the result handed back as opaque RGBA.
#pragma once

#include <cstddef>
#include <cstdint>

#include <opencv2/core.hpp>

#include "host_layer/picture.h"
#include "host_layer/plugin_host.h"
#include "obs/choices.h"

namespace erasefx::obs {

enum Scene { kSceneA = 0, kSceneB = 1 };  // switched away from, switched to

class FramePass {
 public:
  // The frame size; the pictures kept are reallocated only when it changes.
  void Resize(int width, int height);
  int width() const { return out_.cols; }
  int height() const { return out_.rows; }

  // One scene's picture, `step` bytes a row. Its fourth byte is not read: a
  // transparent part of a scene is black in it, as OBS shows it.
  void Import(Scene scene, const uint8_t* rgba, size_t step);
  // A side with no scene (OBS hands none at the first frame after a load).
  void ImportBlack(Scene scene);

  // Draws the frame at `step` with the record's renderer for `format`, by
  // the host library's drawing rule, so that Wind and CrossZoom draw what
  // the command draws. Throws hosting::Failure when the renderer is missing.
  void Render(const hosting::Transition& transition, hosting::RenderFormat format,
              const FrameStep& step);

  // The drawn frame into `rgba`, `step` bytes a row, fourth byte 255.
  void Export(uint8_t* rgba, size_t step) const;

 private:
  cv::Mat scenes_[2];  // RGB, top row first
  cv::Mat out_;
};

}  // namespace erasefx::obs
