// Frames as the command handles them: planar 8-bit YUV 4:2:0 (the layout of
// a y4m frame) or an upright 8-bit BGR picture, with the conversions between
// them, and one call of a transition's renderer.
#pragma once

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "hosting/plugin_host.h"

namespace erasefx::hosting {

// Y plane of width x height bytes, then U and V planes of
// ((width + 1) / 2) x ((height + 1) / 2) bytes each, with no gaps.
struct Yuv420 {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bytes;

  static Yuv420 Blank(int width, int height);
  int chromaWidth() const { return (width + 1) / 2; }
  int chromaHeight() const { return (height + 1) / 2; }
  uint8_t* y() { return bytes.data(); }
  uint8_t* u() { return y() + size_t(width) * size_t(height); }
  uint8_t* v() { return u() + size_t(chromaWidth()) * size_t(chromaHeight()); }
  static size_t ByteCount(int width, int height);
};

// The matrix between YUV and BGR: BT.601 for pictures and SD or untagged
// clips, BT.709 for clips tagged as HD.
enum class ColourMatrix { kBt601, kBt709 };

// The range of the YUV codes: limited (Y 16 to 235, U and V 16 to 240, as
// broadcast video and most clips) or full (0 to 255, as JPEG and yuvj420p).
enum class ColourRange { kLimited, kFull };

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

// BT.601, limited range (Y 16 to 235, U and V 16 to 240), 4:2:0 with each
// chroma sample the average of its 2 x 2 block. Odd sizes are padded by
// repeating the last column or row, converted, and cropped.
Yuv420 BgrToYuv(const cv::Mat& bgr);
cv::Mat YuvToBgr(const Yuv420& yuv);

// The same in BT.709, limited range, with 16-bit fixed-point weights.
Yuv420 BgrToYuv709(const cv::Mat& bgr);
cv::Mat Yuv709ToBgr(const Yuv420& yuv);

// Either matrix in either range. Limited range is exactly the functions
// above; full range uses 16-bit fixed-point weights, chroma from the 2 x 2
// block's average colour as in BT.709.
Yuv420 BgrToYuv(const cv::Mat& bgr, ColourMatrix matrix, ColourRange range);
cv::Mat YuvToBgr(const Yuv420& yuv, ColourMatrix matrix, ColourRange range);

// Conversions by the picture's own matrix and range.
Yuv420 AsYuv(const Picture& picture);
cv::Mat AsBgr(const Picture& picture);

enum class RenderFormat { kPlanar, kPacked };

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
