#include "gstreamer/frames.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "host_layer/colour.h"
#include "host_layer/drawing.h"
#include "host_layer/opencv_workers.h"
#include "tarn_image.h"

namespace erasefx::gstreamer {
namespace {

using hosting::RenderFormat;
using hosting::Transition;

// Limited-range black is luma 16 with both chroma planes at the neutral 128; zeros in all three
// planes would show as green.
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
  // Chroma has half the rows, rounded up so that an odd last row keeps its sample: height 5 gives
  // 3 rows.
  return plane == 0 ? height : (height + 1) / 2;
}

int PlaneRowBytes(const GstVideoFrame* frame, int plane) {
  const int width = GST_VIDEO_FRAME_WIDTH(frame);
  return plane == 0 ? width : (width + 1) / 2;
}

// The planar record of an I420 frame, planes and strides as GStreamer laid
// them out.
YuvFrame PlanesOf(const GstVideoFrame* frame) {
  return hosting::PlanarRecord(PlaneData(frame, 0), PlaneData(frame, 1),
                               PlaneData(frame, 2), GST_VIDEO_FRAME_WIDTH(frame),
                               GST_VIDEO_FRAME_HEIGHT(frame), PlaneStride(frame, 0),
                               PlaneStride(frame, 1), PlaneStride(frame, 2));
}

// The renderers are handed planar frames in the host layer's layout, every
// plane's rows exactly as long as the picture (hosting::Yuv420), as every
// door hands them: some renderers (MoveRect_1's and MoveRect_2's) address
// samples through the strides beyond a row's end, so a padded row would
// draw another picture. A frame of GStreamer's laid out so (a width and
// half-width that are multiples of 4) is drawn on in place.
bool Tight(const GstVideoFrame* frame) {
  const int width = GST_VIDEO_FRAME_WIDTH(frame);
  return PlaneStride(frame, 0) == width &&
         PlaneStride(frame, 1) == (width + 1) / 2 &&
         PlaneStride(frame, 2) == (width + 1) / 2;
}

YuvFrame TightRecord(const GstVideoFrame* frame, std::vector<uint8_t>& scratch) {
  const int width = GST_VIDEO_FRAME_WIDTH(frame),
            height = GST_VIDEO_FRAME_HEIGHT(frame);
  scratch.resize(hosting::Yuv420::ByteCount(width, height));
  const int chromaWidth = (width + 1) / 2;
  uint8_t* u = scratch.data() + size_t(width) * size_t(height);
  uint8_t* v = u + size_t(chromaWidth) * size_t((height + 1) / 2);
  return hosting::PlanarRecord(scratch.data(), u, v, width, height, width,
                               chromaWidth, chromaWidth);
}

uint8_t* RecordPlane(const YuvFrame& record, int plane) {
  return plane == 0 ? record.planeY : plane == 1 ? record.planeU : record.planeV;
}

int RecordStride(const YuvFrame& record, int plane) {
  return plane == 0 ? record.strideY : plane == 1 ? record.strideU : record.strideV;
}

// Copies the used part of every plane between `frame` and `record`.
void CopyPlanes(const GstVideoFrame* frame, const YuvFrame& record,
                bool intoRecord) {
  for (int plane = 0; plane < 3; ++plane)
    for (int row = 0; row < PlaneRows(frame, plane); ++row) {
      uint8_t* framed =
          PlaneData(frame, plane) + size_t(PlaneStride(frame, plane)) * row;
      uint8_t* recorded =
          RecordPlane(record, plane) + size_t(RecordStride(record, plane)) * row;
      const size_t bytes = size_t(PlaneRowBytes(frame, plane));
      if (intoRecord) std::memcpy(recorded, framed, bytes);
      else std::memcpy(framed, recorded, bytes);
    }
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

// An input as the planar renderer reads it: the frame itself when its
// layout is the host layer's and it lies apart from the output, else a copy
// laid out so, or video black for a missing input.
YuvFrame PlanarInput(const GstVideoFrame* input, const GstVideoFrame* out,
                     std::vector<uint8_t>& scratch) {
  if (ReadableInPlace(input, out) && Tight(input)) return PlanesOf(input);
  const YuvFrame record = TightRecord(out, scratch);
  if (input != nullptr) {
    CopyPlanes(input, record, true);
    return record;
  }
  const size_t luma = size_t(record.width) * size_t(record.height);
  std::memset(scratch.data(), kBlackLuma, luma);
  std::memset(scratch.data() + luma, kBlackChroma, scratch.size() - luma);
  return record;
}

// Where a 4-byte format keeps its colour bytes (BGRx's fourth is padding).
hosting::PixelLayout LayoutOf(const GstVideoFrame* frame) {
  return GST_VIDEO_FRAME_FORMAT(frame) == GST_VIDEO_FORMAT_RGBA ? hosting::kRgba
                                                                : hosting::kBgra;
}

hosting::PixelRows RowsOf(const GstVideoFrame* frame) {
  return hosting::PixelRows{PlaneData(frame, 0), size_t(PlaneStride(frame, 0)),
                            GST_VIDEO_FRAME_WIDTH(frame),
                            GST_VIDEO_FRAME_HEIGHT(frame), LayoutOf(frame)};
}

hosting::MutablePixelRows MutableRowsOf(GstVideoFrame* frame) {
  return hosting::MutablePixelRows{PlaneData(frame, 0),
                                   size_t(PlaneStride(frame, 0)),
                                   GST_VIDEO_FRAME_WIDTH(frame),
                                   GST_VIDEO_FRAME_HEIGHT(frame), LayoutOf(frame)};
}

struct ImageDeleter {
  // Pairs every ImageWrap with an ImageFree, even when a renderer throws.
  void operator()(TarnImage* image) const { ImageFree(image); }
};
using Image = std::unique_ptr<TarnImage, ImageDeleter>;

Image Wrap(uint8_t* pixels, const GstVideoFrame* frame) {
  return Image(ImageWrap(GST_VIDEO_FRAME_WIDTH(frame), GST_VIDEO_FRAME_HEIGHT(frame),
                         pixels, 0));
}

// Rows of exactly 4 x width bytes, as the packed renderers address them.
bool Continuous(const GstVideoFrame* frame) {
  return size_t(PlaneStride(frame, 0)) ==
         hosting::PackedRowBytes(GST_VIDEO_FRAME_WIDTH(frame));
}

// An input as the packed renderer reads it: the frame itself when the
// transition treats all rows alike, its rows are continuous and it lies
// apart from the output, else the host layer's packed picture of it (bottom
// row first, B, G, R, 255), or zeros for a missing input.
uint8_t* PackedInput(const GstVideoFrame* input, const GstVideoFrame* out, bool flip,
                     std::vector<uint8_t>& scratch) {
  if (ReadableInPlace(input, out) && !flip && Continuous(input))
    return PlaneData(input, 0);
  const size_t rowBytes = hosting::PackedRowBytes(GST_VIDEO_FRAME_WIDTH(out));
  scratch.assign(rowBytes * size_t(GST_VIDEO_FRAME_HEIGHT(out)), 0);
  if (input == nullptr) return scratch.data();
  if (flip) {
    hosting::ToPacked(RowsOf(input), scratch.data(), rowBytes);
  } else {
    for (int row = 0; row < GST_VIDEO_FRAME_HEIGHT(input); ++row)
      std::memcpy(scratch.data() + rowBytes * size_t(row),
                  PlaneData(input, 0) + size_t(PlaneStride(input, 0)) * size_t(row),
                  rowBytes);
  }
  return scratch.data();
}

// The renderer's packed picture drawn in `frame`'s own memory (bottom row
// first, rows of 4 x width bytes) turned upright in place, each pair of
// bands of rows, one from the top and one from the bottom, through a copy
// of the two: the same bytes hosting::FromPacked gives from a copy of the
// whole frame, with two bands' memory instead of a frame's.
void TurnUprightInPlace(GstVideoFrame* frame, std::vector<uint8_t>& bands) {
  constexpr int kBandRows = 64;
  const size_t rowBytes = hosting::PackedRowBytes(GST_VIDEO_FRAME_WIDTH(frame));
  const int height = GST_VIDEO_FRAME_HEIGHT(frame);
  uint8_t* data = PlaneData(frame, 0);
  bands.resize(rowBytes * size_t(2 * std::min(kBandRows, height)));
  const hosting::MutablePixelRows whole = MutableRowsOf(frame);
  // Rows [first, first + count) in upright order from `packed`, count rows
  // bottom row first.
  auto upright = [&](const uint8_t* packed, int first, int count) {
    hosting::MutablePixelRows rows = whole;
    rows.data = data + rowBytes * size_t(first);
    rows.height = count;
    hosting::FromPacked(packed, rowBytes, rows);
  };
  for (int top = 0, bottom = height; top < bottom;) {
    const int count = std::min(kBandRows, (bottom - top) / 2);
    if (count == 0) {  // the middle row, or what is left of a band
      std::memcpy(bands.data(), data + rowBytes * size_t(top),
                  rowBytes * size_t(bottom - top));
      upright(bands.data(), top, bottom - top);
      return;
    }
    uint8_t* topCopy = bands.data();
    uint8_t* bottomCopy = topCopy + rowBytes * size_t(count);
    std::memcpy(topCopy, data + rowBytes * size_t(top), rowBytes * size_t(count));
    std::memcpy(bottomCopy, data + rowBytes * size_t(bottom - count),
                rowBytes * size_t(count));
    upright(bottomCopy, top, count);
    upright(topCopy, bottom - count, count);
    top += count;
    bottom -= count;
  }
}

}  // namespace

RenderFormat FormatOf(GstVideoFormat format) {
  // Every format other than I420 counts as packed, so callers must offer only 4-byte formats
  // besides it.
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
  // An output without whole rows of its own is drawn in a copy too.
  const bool direct = Tight(out) && HoldsWholeRows(out);
  YuvFrame outPlanes = direct ? PlanesOf(out) : TightRecord(out, scratch_[2]);
  hosting::DrawByRule(
      hosting::ReproducibleDrawing(transition, RenderFormat::kPlanar),
      [&] { transition.planar(&outPlanes, &fromPlanes, &toPlanes, &params); },
      hosting::OpenCvDrawing());
  if (!direct) CopyPlanes(out, outPlanes, false);
}

// The output comes back through the host layer too: upright, and opaque
// (the renderers' fourth byte is a colour byte, not alpha).
void FrameDrawer::DrawPacked(const Transition& transition, const GstVideoFrame* from,
                             const GstVideoFrame* to, GstVideoFrame* out,
                             const TransParams& params) {
  const bool flip = !hosting::PackedRowOrderFree(transition);
  uint8_t* fromPixels = PackedInput(from, out, flip, scratch_[0]);
  uint8_t* toPixels = PackedInput(to, out, flip, scratch_[1]);
  // Drawn in the output's own memory whenever its rows are continuous and
  // its own (an input that shares them has been copied above, if the
  // transition does not turn it anyway): then the element holds, besides
  // the frames GStreamer hands it, at most the two inputs' copies (when the
  // picture is turned or laid out otherwise) and two bands of rows.
  const bool direct = Continuous(out) && HoldsWholeRows(out);
  const size_t rowBytes = hosting::PackedRowBytes(GST_VIDEO_FRAME_WIDTH(out));
  uint8_t* drawn = PlaneData(out, 0);
  if (!direct) {
    scratch_[2].resize(rowBytes * size_t(GST_VIDEO_FRAME_HEIGHT(out)));
    drawn = scratch_[2].data();
  }
  {
    Image fromImage = Wrap(fromPixels, out), toImage = Wrap(toPixels, out),
          outImage = Wrap(drawn, out);
    hosting::DrawByRule(
        hosting::ReproducibleDrawing(transition, RenderFormat::kPacked),
        [&] {
          transition.packed(outImage.get(), fromImage.get(), toImage.get(), &params);
        },
        hosting::OpenCvDrawing());
  }
  if (flip && direct) {
    TurnUprightInPlace(out, scratch_[2]);
    return;
  }
  if (flip) {
    hosting::FromPacked(drawn, rowBytes, MutableRowsOf(out));
    return;
  }
  if (!direct)
    for (int row = 0; row < GST_VIDEO_FRAME_HEIGHT(out); ++row)
      std::memcpy(PlaneData(out, 0) + size_t(PlaneStride(out, 0)) * size_t(row),
                  drawn + rowBytes * size_t(row), rowBytes);
  hosting::MakeOpaque(MutableRowsOf(out));
}

void FrameDrawer::Pass(const GstVideoFrame* source, GstVideoFrame* out) {
  // Outside the transition no copy is drawn on: the memory goes back, not
  // held for the rest of the run (a frame or two of the picture's size).
  for (std::vector<uint8_t>& scratch : scratch_)
    std::vector<uint8_t>().swap(scratch);
  if (source != nullptr) {
    gst_video_frame_copy(out, source);
    return;
  }
  if (FormatOf(GST_VIDEO_FRAME_FORMAT(out)) == RenderFormat::kPacked) {
    for (int row = 0; row < GST_VIDEO_FRAME_HEIGHT(out); ++row)
      std::memset(PlaneData(out, 0) + size_t(PlaneStride(out, 0)) * size_t(row), 0,
                  hosting::PackedRowBytes(GST_VIDEO_FRAME_WIDTH(out)));
    hosting::MakeOpaque(MutableRowsOf(out));
    return;
  }
  for (int plane = 0; plane < 3; ++plane)
    for (int row = 0; row < PlaneRows(out, plane); ++row)
      std::memset(PlaneData(out, plane) + size_t(PlaneStride(out, plane)) * row,
                  plane == 0 ? kBlackLuma : kBlackChroma,
                  size_t(PlaneRowBytes(out, plane)));
}

}  // namespace erasefx::gstreamer
