/*
 * Draws one transition frame: both pictures are brought into the form the chosen renderer takes,
 * the renderer is called, and its output is returned in that same form. Planar frames travel as
 * records pointing into Yuv420 buffers, packed ones as owned images filled bottom row first. The
 * pixel arithmetic is left to the colour functions, which reach a cv::Mat through views that
 * borrow its memory.
 */
#include "host_layer/picture.h"

#include <memory>

#include "host_layer/errors.h"
#include "tarn_image.h"

namespace erasefx::hosting {
namespace {

PixelRows RowsOf(const cv::Mat& bgr) {
  return PixelRows{bgr.ptr(), bgr.step, bgr.cols, bgr.rows, kBgr};
}

MutablePixelRows RowsOf(cv::Mat& bgr) {
  return MutablePixelRows{bgr.ptr(), bgr.step, bgr.cols, bgr.rows, kBgr};
}

}  // namespace

Yuv420 BgrToYuv(const cv::Mat& bgr, ColourMatrix matrix, ColourRange range) {
  return ToYuv420(RowsOf(bgr), matrix, range);
}

cv::Mat YuvToBgr(const Yuv420& yuv, ColourMatrix matrix, ColourRange range) {
  cv::Mat bgr(yuv.height, yuv.width, CV_8UC3);
  FromPlanar(PlanarRecord(yuv), RowsOf(bgr), matrix, range);
  return bgr;
}

Yuv420 AsYuv(const Picture& picture) {
  if (picture.IsPlanar()) return picture.yuv;
  return BgrToYuv(picture.bgr, picture.matrix, picture.range);
}

cv::Mat AsBgr(const Picture& picture) {
  // Copying a cv::Mat shares its pixels, so writing to this result would change the picture too.
  if (!picture.IsPlanar()) return picture.bgr;
  return YuvToBgr(picture.yuv, picture.matrix, picture.range);
}

void RequireRenderer(const Transition& transition, RenderFormat format) {
  const bool planar = format == RenderFormat::kPlanar;
  if (planar ? transition.planar == nullptr : transition.packed == nullptr)
    throw Failure("transition \"" + transition.name + "\" has no " +
                  RendererName(format) + " renderer");
}

namespace {

struct ImageDeleter {
  void operator()(TarnImage* image) const { ImageFree(image); }
};
using Image = std::unique_ptr<TarnImage, ImageDeleter>;

// A packed image of the picture, as the host layer builds one.
Image PackedImage(const cv::Mat& bgr) {
  Image image(ImageCreate(bgr.cols, bgr.rows));
  if (!image) throw Failure("out of memory for a packed image");
  // Rows are packed without padding: a width of 5 gives a step of 20 bytes.
  ToPacked(RowsOf(bgr), ImageGetBits(image.get()), PackedRowBytes(bgr.cols));
  return image;
}

cv::Mat UprightBgr(TarnImage* image) {
  cv::Mat bgr(ImageGetHeight(image), ImageGetWidth(image), CV_8UC3);
  FromPacked(ImageGetBits(image), PackedRowBytes(bgr.cols), RowsOf(bgr));
  return bgr;
}

}  // namespace

Picture RenderFrame(const Transition& transition, RenderFormat format,
                    const Picture& from, const Picture& to, double position,
                    double duration) {
  // Must come before the calls below, which go through the renderer pointer unchecked.
  RequireRenderer(transition, format);
  TransParams params{};
  params.duration = duration;
  params.position = position;
  Picture result;
  result.matrix = from.matrix;
  result.range = from.range;
  if (format == RenderFormat::kPlanar) {
    // Named locals, because the records below only point into them and they must outlive the
    // renderer call.
    const Yuv420 fromYuv = AsYuv(from);
    const Yuv420 toYuv = AsYuv(to);
    result.yuv = Yuv420::Blank(fromYuv.width, fromYuv.height);
    YuvFrame out = PlanarRecord(result.yuv);
    const YuvFrame fromFrame = PlanarRecord(fromYuv);
    const YuvFrame toFrame = PlanarRecord(toYuv);
    transition.planar(&out, &fromFrame, &toFrame, &params);
  } else {
    Image fromImage = PackedImage(AsBgr(from));
    Image toImage = PackedImage(AsBgr(to));
    Image out(ImageCreate(from.width(), from.height()));
    if (!out) throw Failure("out of memory for a packed image");
    transition.packed(out.get(), fromImage.get(), toImage.get(), &params);
    // Filling bgr is what makes the result count as packed; in the planar branch it stays empty.
    result.bgr = UprightBgr(out.get());
  }
  return result;
}

}  // namespace erasefx::hosting
