// The demo: two built-in pictures and a contact sheet of every transition
// the library offers, at several positions, planar and packed side by side.
#pragma once

#include <opencv2/core.hpp>

#include "host_layer/plugin_host.h"

namespace erasefx::cli {

// The sheet's layout: a header band with the column titles, then one row
// per transition with its label on the left; the five positions of the
// planar renderer, a wider gap, the five of the packed one.
inline constexpr int kDemoCellWidth = 192;
inline constexpr int kDemoCellHeight = 108;
inline constexpr int kDemoGap = 4;
inline constexpr int kDemoFormatGap = 12;
inline constexpr int kDemoLabelWidth = 150;
inline constexpr int kDemoHeaderHeight = 44;
inline constexpr int kDemoPositions = 5;  // 0, 0.25, 0.5, 0.75 and 1

// The outgoing picture: warm vertical gradient, a grid, a large "A" and an
// arrow pointing up. The incoming one: cool horizontal gradient, rings, a
// large "B" and a diagonal bar. Both show orientation and edges.
cv::Mat DemoFromPicture(int width, int height);
cv::Mat DemoToPicture(int width, int height);

cv::Mat DrawContactSheet(const hosting::PluginLibrary& plugin);

}  // namespace erasefx::cli
