/*
 * Decodes a picture once, when the source is opened, and hands out that same picture on every
 * Next. A fitted still is opened the same way, then scaled once onto a black canvas before anyone
 * reads from it, so no scaling happens per frame. The stream's size is kept equal to the picture's
 * throughout.
 */
#include "cli/still_source.h"

#include <algorithm>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "host_layer/counts.h"
#include "host_layer/errors.h"

namespace erasefx::cli {
using namespace erasefx::hosting;  // the host library the command is built on
namespace {

class StillSource final : public FrameSource {
 public:
  explicit StillSource(const std::string& path) {
    name_ = path;
    RequireReadable(path);
    picture_.bgr = cv::imread(path, cv::IMREAD_COLOR);
    // imread reports an undecodable file by an empty matrix, not by an exception.
    if (picture_.bgr.empty())
      throw Failure("cannot read " + path + ": not a picture that can be decoded");
    stream_.width = picture_.bgr.cols;
    stream_.height = picture_.bgr.rows;
  }
  // Scaled to fit the size, keeping its aspect, centred on black.
  void FitTo(int width, int height) {
    // The smaller ratio lets both sides fit: 400x300 into 200x200 takes 0.5, giving 200x150 with
    // 25 black rows above and below.
    const double scale = std::min(double(width) / picture_.bgr.cols,
                                  double(height) / picture_.bgr.rows);
    // Rounding must not pass the canvas, or the Rect below would fall outside it; nor may a thin
    // side vanish, as 1000x1 into 100x100 rounds to height 0 and is raised to 1.
    const int fittedWidth =
        std::max(1, std::min(width, ToCount(picture_.bgr.cols * scale)));
    const int fittedHeight =
        std::max(1, std::min(height, ToCount(picture_.bgr.rows * scale)));
    cv::Mat fitted;
    cv::resize(picture_.bgr, fitted, cv::Size(fittedWidth, fittedHeight), 0, 0,
               cv::INTER_AREA);
    cv::Mat canvas(height, width, CV_8UC3, cv::Scalar(0, 0, 0));
    fitted.copyTo(
        canvas(cv::Rect((width - fittedWidth) / 2, (height - fittedHeight) / 2,
                        fittedWidth, fittedHeight)));
    picture_.bgr = canvas;
    stream_.width = width;
    stream_.height = height;
  }
  bool IsClip() const override { return false; }
  const Y4mStream& stream() const override { return stream_; }
  // Never reports an end, so the caller decides how many frames to take.
  bool Next(Picture& picture) override {
    picture = picture_;
    picture.matrix = matrix_;
    picture.range = range_;
    return true;
  }

 private:
  Picture picture_;
  Y4mStream stream_;
};

}  // namespace

std::unique_ptr<FrameSource> OpenStill(const std::string& path) {
  return std::make_unique<StillSource>(path);
}

std::unique_ptr<FrameSource> OpenFittedStill(const std::string& path, int width,
                                             int height) {
  auto still = std::make_unique<StillSource>(path);
  still->FitTo(width, height);
  return still;
}

}  // namespace erasefx::cli
