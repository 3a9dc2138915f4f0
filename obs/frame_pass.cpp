/*
 * Converts two RGBA scenes to RGB, draws one frame from them and writes it out as RGBA. Resize
 * must come first, because Import and Export take the picture's dimensions from out_. Both scenes
 * are then filled before Render, and Export reads what Render left in out_.
 */
#include "obs/frame_pass.h"

#include <opencv2/imgproc.hpp>

#include "host_layer/drawing.h"
#include "host_layer/opencv_workers.h"
#include "host_layer/rgb_frame.h"

namespace erasefx::obs {

void FramePass::Resize(int width, int height) {
  for (cv::Mat& picture : scenes_) picture.create(height, width, CV_8UC3);
  out_.create(height, width, CV_8UC3);
}

void FramePass::Import(Scene scene, const uint8_t* rgba, size_t step) {
  // Wraps the caller's bytes without copying them; the const_cast only satisfies cv::Mat's
  // constructor, as the texture is just read.
  const cv::Mat texture(out_.rows, out_.cols, CV_8UC4, const_cast<uint8_t*>(rgba),
                        step);
  cv::cvtColor(texture, scenes_[scene], cv::COLOR_RGBA2RGB);
}

void FramePass::ImportBlack(Scene scene) {
  scenes_[scene].setTo(cv::Scalar::all(0));
}

void FramePass::Render(const hosting::Transition& transition,
                       hosting::RenderFormat format, const FrameStep& step) {
  // Swapping exchanges references, not pixels, so scenes_ keeps its order.
  const cv::Mat& from = scenes_[step.swapped ? kSceneB : kSceneA];
  const cv::Mat& to = scenes_[step.swapped ? kSceneA : kSceneB];
  hosting::DrawByRule(
      hosting::ReproducibleDrawing(transition, format),
      [&] {
        hosting::RenderRgbFrame(transition, format, from, to, step.position, 1.0,
                                out_);
      },
      hosting::OpenCvDrawing());
}

void FramePass::Export(uint8_t* rgba, size_t step) const {
  cv::Mat texture(out_.rows, out_.cols, CV_8UC4, rgba, step);
  cv::cvtColor(out_, texture,
               cv::COLOR_RGB2RGBA);  // writes in place: same size and type
}

}  // namespace erasefx::obs
