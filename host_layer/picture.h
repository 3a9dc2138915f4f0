// Frames as the command handles them: planar 8-bit YUV 4:2:0 (the layout of
// a y4m frame) or an upright 8-bit BGR picture, with the conversions between
// them, and one call of a transition's renderer.
#pragma once

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "host_layer/colour.h"
#include "host_layer/plugin_host.h"
#include "host_layer/vocabulary.h"

namespace erasefx::hosting {

// A picture in whichever form it came: exactly one of the two is set.
struct Picture {
  cv::Mat bgr;  // CV_8UC3, top row first
  Yuv420 yuv;
  ColourMatrix matrix = ColourMatrix::kBt601;  // for converting it
  ColourRange range = ColourRange::kLimited;

  bool IsPlanar() const { return bgr.empty(); }
  int width() const { return IsPlanar() ? yuv.width : bgr.cols; }
  int height() const { return IsPlanar() ? yuv.height : bgr.rows; }
};

// An upright BGR picture (CV_8UC3) to and from YUV 4:2:0 by the host
// layer's one conversion (host_layer/colour.h: chroma from each 2 x 2 block's
// average colour, odd sizes by repeating the last column or row).
Yuv420 BgrToYuv(const cv::Mat& bgr, ColourMatrix matrix, ColourRange range);
cv::Mat YuvToBgr(const Yuv420& yuv, ColourMatrix matrix, ColourRange range);

// Conversions by the picture's own matrix and range.
Yuv420 AsYuv(const Picture& picture);
cv::Mat AsBgr(const Picture& picture);

// Draws one frame of `transition` at `position` of `duration` with the
// chosen renderer. "from" and "to" must have the same size. Planar output
// comes back as YUV, packed output as BGR; either keeps "from"'s matrix
// and range.
Picture RenderFrame(const Transition& transition, RenderFormat format,
                    const Picture& from, const Picture& to, double position,
                    double duration);

// Throws Failure when the record lacks the renderer for `format`.
void RequireRenderer(const Transition& transition, RenderFormat format);

}  // namespace erasefx::hosting
