// One frame drawn straight from upright RGB pictures into an upright RGB
// picture, for hosts whose pictures are RGB arrays (the Python module). It
// gives the bytes RenderFrame gives for the same pictures in BGR, BT.601
// limited range, but each picture makes one pass into the renderer's layout
// and the result one pass back, spread over the parallel-loop threads, so
// that a frame costs little more than its renderer. The conversions are the
// host layer's (host_layer/colour.h).
#pragma once

#include <opencv2/core.hpp>

#include "host_layer/picture.h"
#include "host_layer/plugin_host.h"

namespace erasefx::hosting {

// Draws `transition` at `position` of `duration` from `from` to `to` into
// `out`. All three are CV_8UC3 R, G, B pictures of one size, top row first,
// with any row step. Throws Failure when the record lacks the renderer.
void RenderRgbFrame(const Transition& transition, RenderFormat format,
                    const cv::Mat& from, const cv::Mat& to, double position,
                    double duration, cv::Mat& out);

}  // namespace erasefx::hosting
