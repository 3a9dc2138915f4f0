/*
 * Draws two test pictures with OpenCV and a contact sheet that runs them through each transition
 * of a plugin. The pictures are built from a gradient with lines, shapes and text on top, in
 * proportions of the requested size. The sheet makes both at cell size, then fills a grid: one row
 * per transition, one block of columns per pixel format, one column per moment from start to end.
 * Everything is 8-bit BGR, and the results are returned without being written anywhere.
 */
#include "cli/demo.h"

#include <cstdio>
#include <string>

#include <opencv2/imgproc.hpp>

#include "host_layer/counts.h"
#include "host_layer/picture.h"

namespace erasefx::cli {
using namespace erasefx::hosting;  // the host library the command is built on
namespace {

const cv::Scalar kSheetBackground(32, 32, 32);
const cv::Scalar kLabelColour(235, 235, 235);
const cv::Scalar kMissingColour(70, 70, 70);
constexpr int kFont = cv::FONT_HERSHEY_SIMPLEX;

// The origin is the left end of the text's baseline, not its top corner. Drawing goes into the
// pixels the Mat refers to, so passing a view of a larger image draws there, in the view's own
// coordinates and clipped to it.
void Label(cv::Mat& image, const std::string& text, cv::Point origin, double scale,
           cv::Scalar colour = kLabelColour, int thickness = 1) {
  cv::putText(image, text, origin, kFont, scale, colour, thickness, cv::LINE_AA);
}

// A gradient along the rows (vertical) or the columns between two colours.
cv::Mat Gradient(int width, int height, cv::Scalar start, cv::Scalar end,
                 bool vertical) {
  // A strip one pixel thick holds the weights from 0 to 1; five steps give 0, 0.25, 0.5, 0.75, 1.
  // A single step would divide by zero, hence the guard.
  cv::Mat ramp(vertical ? height : 1, vertical ? 1 : width, CV_32FC1);
  const int steps = vertical ? height : width;
  for (int i = 0; i < steps; ++i)
    ramp.at<float>(vertical ? i : 0, vertical ? 0 : i) =
        float(i) / float(steps > 1 ? steps - 1 : 1);
  cv::Mat weight;
  // The strip already has its full length, so nearest-neighbour resizing just repeats it across
  // the other dimension and leaves the weights unchanged.
  cv::resize(ramp, weight, cv::Size(width, height), 0, 0, cv::INTER_NEAREST);
  cv::Mat a(height, width, CV_32FC3, start), b(height, width, CV_32FC3, end);
  cv::Mat weight3;
  // Mat::mul needs matching channel counts, so the weight is repeated for blue, green and red.
  cv::cvtColor(weight, weight3, cv::COLOR_GRAY2BGR);
  cv::Mat mixed = a.mul(cv::Scalar::all(1) - weight3) + b.mul(weight3);
  cv::Mat picture;
  mixed.convertTo(picture, CV_8UC3);
  return picture;
}

int Scaled(int size, double part) { return TruncToInt32(size * part); }

}  // namespace

cv::Mat DemoFromPicture(int width, int height) {
  cv::Mat picture = Gradient(width, height, cv::Scalar(40, 90, 230),
                             cv::Scalar(20, 200, 255), true);
  for (int x = 0; x < width; x += 24)
    cv::line(picture, {x, 0}, {x, height}, cv::Scalar(255, 255, 255), 1);
  for (int y = 0; y < height; y += 24)
    cv::line(picture, {0, y}, {width, y}, cv::Scalar(255, 255, 255), 1);
  // Text grows with the height while stroke thickness stays fixed: a height of 1080 gives 27 for
  // the letter and 5.4 for the word.
  const double scale = height / 40.0;
  Label(picture, "A", {Scaled(width, 0.42), Scaled(height, 0.78)}, scale,
        cv::Scalar(30, 30, 120), 3);
  // The arrow points up, so a vertically flipped frame is easy to spot.
  cv::arrowedLine(picture, {Scaled(width, 0.12), Scaled(height, 0.85)},
                  {Scaled(width, 0.12), Scaled(height, 0.15)},
                  cv::Scalar(255, 255, 255), 3, cv::LINE_AA, 0, 0.25);
  Label(picture, "from", {Scaled(width, 0.70), Scaled(height, 0.18)}, scale / 5,
        cv::Scalar(0, 0, 0), 1);
  return picture;
}

cv::Mat DemoToPicture(int width, int height) {
  cv::Mat picture = Gradient(width, height, cv::Scalar(120, 160, 20),
                             cv::Scalar(230, 60, 40), false);
  const cv::Point centre(Scaled(width, 0.7), Scaled(height, 0.55));
  for (int radius = 6; radius < width; radius += 14)
    cv::circle(picture, centre, radius, cv::Scalar(250, 250, 200), 1, cv::LINE_AA);
  // The added 1 keeps the thickness positive for tiny heights, as cv::line rejects zero.
  cv::line(picture, {0, height}, {Scaled(width, 0.5), 0}, cv::Scalar(0, 220, 255),
           Scaled(height, 0.06) + 1, cv::LINE_AA);
  const double scale = height / 40.0;
  Label(picture, "B", {Scaled(width, 0.20), Scaled(height, 0.78)}, scale,
        cv::Scalar(255, 255, 255), 3);
  Label(picture, "to", {Scaled(width, 0.05), Scaled(height, 0.18)}, scale / 5,
        cv::Scalar(255, 255, 255), 1);
  return picture;
}

cv::Mat DrawContactSheet(const PluginLibrary& plugin) {
  const int rows = static_cast<int>(plugin.transitions().size());
  const int pitchX = kDemoCellWidth + kDemoGap;
  const int pitchY = kDemoCellHeight + kDemoGap;
  const int width = kDemoLabelWidth + 2 * kDemoPositions * pitchX + kDemoFormatGap;
  const int height = kDemoHeaderHeight + rows * pitchY;
  cv::Mat sheet(height, width, CV_8UC3, kSheetBackground);

  Picture from, to;
  from.bgr = DemoFromPicture(kDemoCellWidth, kDemoCellHeight);
  to.bgr = DemoToPicture(kDemoCellWidth, kDemoCellHeight);
  const RenderFormat formats[2] = {RenderFormat::kPlanar, RenderFormat::kPacked};
  const char* const formatTitles[2] = {"planar (YUV 4:2:0)",
                                       "packed (BGRA, bottom row first)"};

  // Left edge of a cell. The second format starts after all columns of the first plus
  // kDemoFormatGap; the sheet width above uses the same sums, so change them together.
  const auto columnX = [&](int format, int column) {
    return kDemoLabelWidth + format * (kDemoPositions * pitchX + kDemoFormatGap) +
           column * pitchX;
  };
  for (int format = 0; format < 2; ++format) {
    Label(sheet, formatTitles[format], {columnX(format, 0), 18}, 0.55);
    for (int column = 0; column < kDemoPositions; ++column) {
      char title[32];
      std::snprintf(title, sizeof(title), "at %.2f",
                    column / double(kDemoPositions - 1));
      Label(sheet, title, {columnX(format, column) + 4, 38}, 0.45);
    }
  }

  for (int row = 0; row < rows; ++row) {
    const Transition& transition = plugin.transitions()[static_cast<size_t>(row)];
    const int top = kDemoHeaderHeight + row * pitchY;
    Label(sheet, std::to_string(transition.index) + " " + transition.name,
          {6, top + kDemoCellHeight / 2 + 5}, 0.5);
    for (int format = 0; format < 2; ++format) {
      const bool available =
          format == 0 ? transition.planar != nullptr : transition.packed != nullptr;
      for (int column = 0; column < kDemoPositions; ++column) {
        // A view into the sheet, not a copy: what is drawn in the cell lands in the sheet.
        cv::Mat cell = sheet(
            cv::Rect(columnX(format, column), top, kDemoCellWidth, kDemoCellHeight));
        if (!available) {
          cell.setTo(kMissingColour);
          Label(cell, "not available", {42, kDemoCellHeight / 2 + 5}, 0.45);
          continue;
        }
        // Dividing as double avoids integer truncation, and kDemoPositions must be at least 2. The
        // first column is exactly 0 and the last exactly 1.
        const double fraction = column / double(kDemoPositions - 1);
        // The frame must match the cell's size and type, otherwise copyTo would give the cell new
        // memory and leave the sheet untouched.
        AsBgr(RenderFrame(transition, formats[format], from, to, fraction, 1.0))
            .copyTo(cell);
      }
    }
  }
  return sheet;
}

}  // namespace erasefx::cli
