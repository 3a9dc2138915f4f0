#include "gstreamer/frames.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include <opencv2/core.hpp>

#include "hosting/drawing.h"
#include "tarn_image.h"

namespace erasefx::gstreamer {
namespace {

using hosting::RenderFormat;
using hosting::Transition;

constexpr uint8_t kBlackLuma = 16;
constexpr uint8_t kBlackChroma = 128;

uint8_t* PlaneData(const GstVideoFrame* frame, int plane) {
  return static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(frame, plane));
}

int PlaneStride(const GstVideoFrame* frame, int plane) {
  return GST_VIDEO_FRAME_PLANE_STRIDE(frame, plane);
}

// Rows and used bytes per row of plane `plane` of an I420 frame.
int PlaneRows(const GstVideoFrame* frame, int plane) {
  const int height = GST_VIDEO_FRAME_HEIGHT(frame);
  return plane == 0 ? height : (height + 1) / 2;
}

int PlaneRowBytes(const GstVideoFrame* frame, int plane) {
  const int width = GST_VIDEO_FRAME_WIDTH(frame);
  return plane == 0 ? width : (width + 1) / 2;
}

// The planar record of an I420 frame, planes and strides as GStreamer laid
// them out.
YuvFrame PlanesOf(const GstVideoFrame* frame) {
  YuvFrame record{};
  record.planeY = PlaneData(frame, 0);
  record.planeU = PlaneData(frame, 1);
  record.planeV = PlaneData(frame, 2);
  record.width = GST_VIDEO_FRAME_WIDTH(frame);
  record.height = GST_VIDEO_FRAME_HEIGHT(frame);
  record.strideY = PlaneStride(frame, 0);
  record.strideU = PlaneStride(frame, 1);
  record.strideV = PlaneStride(frame, 2);
  return record;
}

// A plane's bytes as the renderers may touch them: stride x rows from its
// first byte, the last row's padding included.
struct Span {
  uintptr_t begin, end;

  bool Overlaps(const Span& other) const {
    return begin < other.end && other.begin < end;
  }
};

Span WholeRows(const GstVideoFrame* frame, int plane) {
  const uintptr_t begin = reinterpret_cast<uintptr_t>(PlaneData(frame, plane));
  const int stride = PlaneStride(frame, plane);
  if (stride < 0) return {begin, UINTPTR_MAX};  // never whole: copied instead
  return {begin, begin + uintptr_t(stride) * uintptr_t(PlaneRows(frame, plane))};
}

int Planes(const GstVideoFrame* frame) { return GST_VIDEO_FRAME_N_PLANES(frame); }

// The renderers clear and copy whole rows, so each plane must hold stride x
// rows bytes of its own: inside the memory GStreamer mapped for it (a
// buffer's own layout may end the last row at the picture's edge), and
// apart from the frame's other planes.
bool HoldsWholeRows(const GstVideoFrame* frame) {
  for (int plane = 0; plane < Planes(frame); ++plane) {
    // With a video meta each plane is mapped on its own, else the buffer
    // is mapped whole into the first map.
    const GstMapInfo& map = frame->map[frame->meta != nullptr ? plane : 0];
    const uintptr_t mapped = reinterpret_cast<uintptr_t>(map.data);
    const Span rows = WholeRows(frame, plane);
    if (rows.begin < mapped || rows.end > mapped + map.size) return false;
    for (int other = 0; other < plane; ++other)
      if (rows.Overlaps(WholeRows(frame, other))) return false;
  }
  return true;
}

// True when a plane of `input` shares memory with a plane of `out`: the
// renderer would read what it has already drawn.
bool SharesMemory(const GstVideoFrame* input, const GstVideoFrame* out) {
  for (int a = 0; a < Planes(input); ++a)
    for (int b = 0; b < Planes(out); ++b)
      if (WholeRows(input, a).Overlaps(WholeRows(out, b))) return true;
  return false;
}

// An input the renderer may read where it lies.
bool ReadableInPlace(const GstVideoFrame* input, const GstVideoFrame* out) {
  return input != nullptr && HoldsWholeRows(input) && !SharesMemory(input, out);
}

bool SameStrides(const GstVideoFrame* a, const GstVideoFrame* b) {
  for (int plane = 0; plane < 3; ++plane)
    if (PlaneStride(a, plane) != PlaneStride(b, plane)) return false;
  return true;
}

// The renderers address "from" and "to" with the output's strides: an input
// laid out otherwise, without whole rows or sharing the output's memory (or
// missing) is copied (or cleared) into `scratch` with the output's layout.
YuvFrame PlanarInput(const GstVideoFrame* input, const GstVideoFrame* out,
                     std::vector<uint8_t>& scratch) {
  if (ReadableInPlace(input, out) && SameStrides(input, out)) return PlanesOf(input);
  YuvFrame record = PlanesOf(out);
  size_t offsets[3], size = 0;
  for (int plane = 0; plane < 3; ++plane) {
    offsets[plane] = size;
    size += size_t(PlaneStride(out, plane)) * size_t(PlaneRows(out, plane));
  }
  scratch.resize(size);
  for (int plane = 0; plane < 3; ++plane) {
    uint8_t* target = scratch.data() + offsets[plane];
    const size_t stride = size_t(PlaneStride(out, plane));
    const int rows = PlaneRows(out, plane);
    if (input == nullptr) {
      std::memset(target, plane == 0 ? kBlackLuma : kBlackChroma, stride * rows);
      continue;
    }
    const uint8_t* source = PlaneData(input, plane);
    const size_t sourceStride = size_t(PlaneStride(input, plane));
    for (int row = 0; row < rows; ++row)
      std::memcpy(target + stride * row, source + sourceStride * row,
                  size_t(PlaneRowBytes(out, plane)));
  }
  record.planeY = scratch.data() + offsets[0];
  record.planeU = scratch.data() + offsets[1];
  record.planeV = scratch.data() + offsets[2];
  return record;
}

// A 4-byte-pixel frame as an OpenCV view of its memory, rows as stored.
cv::Mat PixelsOf(const GstVideoFrame* frame) {
  return cv::Mat(GST_VIDEO_FRAME_HEIGHT(frame), GST_VIDEO_FRAME_WIDTH(frame),
                 CV_8UC4, PlaneData(frame, 0), size_t(PlaneStride(frame, 0)));
}

struct ImageDeleter {
  void operator()(TarnImage* image) const { ImageFree(image); }
};
using Image = std::unique_ptr<TarnImage, ImageDeleter>;

Image Wrap(const cv::Mat& pixels) {
  return Image(ImageWrap(pixels.cols, pixels.rows, pixels.data, 0));
}

// An input as the packed renderer reads it: rows of exactly 4 x width
// bytes, bottom row first unless the transition treats all rows alike.
cv::Mat PackedInput(const GstVideoFrame* input, const GstVideoFrame* out,
                    const cv::Mat& outPixels, bool flip,
                    std::vector<uint8_t>& scratch) {
  if (ReadableInPlace(input, out) && !flip && PixelsOf(input).isContinuous())
    return PixelsOf(input);
  scratch.resize(outPixels.total() * 4);
  cv::Mat image(outPixels.rows, outPixels.cols, CV_8UC4, scratch.data());
  if (input == nullptr) image.setTo(cv::Scalar::all(0));
  else if (flip) cv::flip(PixelsOf(input), image, 0);
  else PixelsOf(input).copyTo(image);
  return image;
}

}  // namespace

RenderFormat FormatOf(GstVideoFormat format) {
  return format == GST_VIDEO_FORMAT_I420 ? RenderFormat::kPlanar
                                         : RenderFormat::kPacked;
}

void FrameDrawer::Draw(const Transition& transition, const GstVideoFrame* from,
                       const GstVideoFrame* to, GstVideoFrame* out, double position,
                       double duration) {
  TransParams params{};
  params.duration = duration;
  params.position = position;
  if (FormatOf(GST_VIDEO_FRAME_FORMAT(out)) == RenderFormat::kPlanar)
    DrawPlanar(transition, from, to, out, params);
  else DrawPacked(transition, from, to, out, params);
}

void FrameDrawer::DrawPlanar(const Transition& transition, const GstVideoFrame* from,
                             const GstVideoFrame* to, GstVideoFrame* out,
                             const TransParams& params) {
  const YuvFrame fromPlanes = PlanarInput(from, out, scratch_[0]);
  const YuvFrame toPlanes = PlanarInput(to, out, scratch_[1]);
  // An output without whole rows is drawn in a copy of its layout, and its
  // samples copied back.
  const bool direct = HoldsWholeRows(out);
  YuvFrame outPlanes = direct ? PlanesOf(out) : PlanarInput(out, out, scratch_[2]);
  hosting::DrawByRule(
      hosting::ReproducibleDrawing(transition, RenderFormat::kPlanar),
      [&] { transition.planar(&outPlanes, &fromPlanes, &toPlanes, &params); });
  if (direct) return;
  uint8_t* const drawn[3] = {outPlanes.planeY, outPlanes.planeU, outPlanes.planeV};
  for (int plane = 0; plane < 3; ++plane) {
    const size_t stride = size_t(PlaneStride(out, plane));
    for (int row = 0; row < PlaneRows(out, plane); ++row)
      std::memcpy(PlaneData(out, plane) + stride * row, drawn[plane] + stride * row,
                  size_t(PlaneRowBytes(out, plane)));
  }
}

void FrameDrawer::DrawPacked(const Transition& transition, const GstVideoFrame* from,
                             const GstVideoFrame* to, GstVideoFrame* out,
                             const TransParams& params) {
  const bool flip = !hosting::PackedRowOrderFree(transition);
  const cv::Mat outPixels = PixelsOf(out);
  const cv::Mat fromPixels = PackedInput(from, out, outPixels, flip, scratch_[0]);
  const cv::Mat toPixels = PackedInput(to, out, outPixels, flip, scratch_[1]);
  const bool direct = !flip && outPixels.isContinuous() && HoldsWholeRows(out);
  cv::Mat drawn = outPixels;
  if (!direct) {
    scratch_[2].resize(outPixels.total() * 4);
    drawn = cv::Mat(outPixels.rows, outPixels.cols, CV_8UC4, scratch_[2].data());
  }
  {
    Image fromImage = Wrap(fromPixels), toImage = Wrap(toPixels),
          outImage = Wrap(drawn);
    hosting::DrawByRule(
        hosting::ReproducibleDrawing(transition, RenderFormat::kPacked), [&] {
          transition.packed(outImage.get(), fromImage.get(), toImage.get(), &params);
        });
  }
  if (direct) return;
  cv::Mat target = outPixels;
  if (flip) cv::flip(drawn, target, 0);
  else drawn.copyTo(target);
}

void FrameDrawer::Pass(const GstVideoFrame* source, GstVideoFrame* out) {
  if (source != nullptr) {
    gst_video_frame_copy(out, source);
    return;
  }
  if (FormatOf(GST_VIDEO_FRAME_FORMAT(out)) == RenderFormat::kPacked) {
    PixelsOf(out).setTo(cv::Scalar::all(0));
    return;
  }
  for (int plane = 0; plane < 3; ++plane)
    for (int row = 0; row < PlaneRows(out, plane); ++row)
      std::memset(PlaneData(out, plane) + size_t(PlaneStride(out, plane)) * row,
                  plane == 0 ? kBlackLuma : kBlackChroma,
                  size_t(PlaneRowBytes(out, plane)));
}

}  // namespace erasefx::gstreamer
