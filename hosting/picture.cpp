/*
 * Converts frames between BGR pictures and planar YUV, and surrounds one renderer call with the
 * conversions it needs. RenderFrame checks the renderer, brings both inputs into the chosen layout
 * through AsYuv or AsBgr, makes the call, and returns the output in that layout. Limited BT.601 is
 * converted by OpenCV, the other three combinations of matrix and range by one pair of integer
 * routines driven by a weight table. Renderers receive borrowed pointers, so the owners of the
 * pixels stay alive as locals until the call returns.
 */
#include "hosting/picture.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <opencv2/imgproc.hpp>

#include "hosting/errors.h"
#include "tarn_image.h"

namespace erasefx::hosting {

size_t Yuv420::ByteCount(int width, int height) {
  // Halves round up, so a 5 x 3 frame has 3 x 2 chroma samples per plane and takes 15 + 2 * 6 = 27
  // bytes.
  const size_t chroma = size_t((width + 1) / 2) * size_t((height + 1) / 2);
  return size_t(width) * size_t(height) + 2 * chroma;
}

Yuv420 Yuv420::Blank(int width, int height) {
  Yuv420 frame;
  frame.width = width;
  frame.height = height;
  frame.bytes.assign(ByteCount(width, height), 0);
  return frame;
}

Yuv420 BgrToYuv(const cv::Mat& bgr) {
  cv::Mat even;
  // OpenCV's I420 conversion needs even sizes; the borders are 1 for an odd size and 0 otherwise.
  cv::copyMakeBorder(bgr, even, 0, bgr.rows & 1, 0, bgr.cols & 1,
                     cv::BORDER_REPLICATE);
  cv::Mat i420;  // (3/2 x rows) x cols: Y, then U, then V, each contiguous
  cv::cvtColor(even, i420, cv::COLOR_BGR2YUV_I420);
  Yuv420 frame = Yuv420::Blank(bgr.cols, bgr.rows);
  // Copied row by row because a padded row is one byte wider than the frame's; this also drops the
  // added last row.
  for (int row = 0; row < frame.height; ++row)
    std::memcpy(frame.y() + size_t(row) * frame.width, i420.ptr(row),
                size_t(frame.width));
  // The chroma planes of the padded picture are exactly the used chroma area.
  const size_t chroma = size_t(frame.chromaWidth()) * frame.chromaHeight();
  // U starts right after the padded luma rows, and V follows without a gap, so one copy moves
  // both. For 5 x 3, padded to 6 x 4, it takes 12 bytes from row 4.
  const uint8_t* planes = i420.ptr(even.rows);
  std::memcpy(frame.u(), planes, 2 * chroma);
  return frame;
}

cv::Mat YuvToBgr(const Yuv420& yuv) {
  const int evenWidth = yuv.chromaWidth() * 2;
  const int evenHeight = yuv.chromaHeight() * 2;
  cv::Mat i420(evenHeight * 3 / 2, evenWidth, CV_8UC1);
  // The cast is only for the plane accessors, which are not const; the source is read, not
  // written.
  Yuv420& source = const_cast<Yuv420&>(yuv);
  cv::Mat luma(yuv.height, yuv.width, CV_8UC1, source.y());
  // This is a view into i420. Its size and type already match the padded result, so copyMakeBorder
  // writes in place; with a mismatch it would allocate elsewhere and i420 would get no luma.
  cv::Mat paddedLuma = i420.rowRange(0, evenHeight);
  cv::copyMakeBorder(luma, paddedLuma, 0, evenHeight - yuv.height, 0,
                     evenWidth - yuv.width, cv::BORDER_REPLICATE);
  const size_t chroma = size_t(yuv.chromaWidth()) * yuv.chromaHeight();
  std::memcpy(i420.ptr(evenHeight), source.u(), 2 * chroma);
  cv::Mat bgr;
  cv::cvtColor(i420, bgr, cv::COLOR_YUV2BGR_I420);
  if (evenWidth == yuv.width && evenHeight == yuv.height) return bgr;
  // The clone gives the cropped picture its own gapless rows instead of a view into the padded
  // one.
  return bgr(cv::Rect(0, 0, yuv.width, yuv.height)).clone();
}

namespace {

// Fixed-point weights x 65536 of one matrix in one range: luma from the
// colour, chroma from the 2 x 2 block's summed colour, and back.
struct FixedWeights {
  int lumaOffset;  // 16 in limited range, 0 in full
  int yr, yg, yb;
  int ur, ug, ub;
  int vr, vg, vb;
  int luma;  // the Y code's scale back to 0..255
  int rv, gu, gv, bu;
};

constexpr int kShift = 16;
// Half a unit, added before the shift so that it rounds to nearest instead of down.
constexpr int kHalf = 1 << (kShift - 1);

// BT.709, limited: luma scaled to 16..235, chroma to 16..240.
constexpr FixedWeights kBt709Limited{16,     11966,  40254,  4064,   -6596,
                                     -22189, 28785,  28784,  -26145, -2639,
                                     76309,  117489, -13975, -34925, 138438};
// Full range: every code 0..255, the luma weights summing to exactly 1.
constexpr FixedWeights kBt709Full{0,      13933,  46871,  4732,   -7509,
                                  -25259, 32768,  32768,  -29763, -3005,
                                  65536,  103206, -12276, -30679, 121609};
// The luma weights sum to 65536, so white stays 255; each chroma row sums to 0, so greys land on
// 128.
constexpr FixedWeights kBt601Full{0,      19595, 38470,  7471,   -11058,
                                  -21710, 32768, 32768,  -27439, -5329,
                                  65536,  91881, -22553, -46802, 116130};

// Rounding alone can pass the top: full-range pure blue gives U = 256, which a bare cast would
// wrap to 0.
uint8_t Clamp255(int value) {
  return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

Yuv420 BgrToYuvFixed(const cv::Mat& bgr, const FixedWeights& w) {
  Yuv420 frame = Yuv420::Blank(bgr.cols, bgr.rows);
  for (int y = 0; y < frame.height; ++y) {
    const uint8_t* row = bgr.ptr(y);
    uint8_t* luma = frame.y() + size_t(y) * size_t(frame.width);
    for (int x = 0; x < frame.width; ++x) {
      const int b = row[3 * x], g = row[3 * x + 1], r = row[3 * x + 2];
      // Limited-range white: 56284 * 255 plus the offset and the half, shifted, gives 235.
      luma[x] = Clamp255(
          (w.yr * r + w.yg * g + w.yb * b + (w.lumaOffset << kShift) + kHalf) >>
          kShift);
    }
  }
  // Each chroma sample from the average colour of its 2 x 2 block; at an odd
  // edge the last column or row stands in for the missing one.
  for (int cy = 0; cy < frame.chromaHeight(); ++cy) {
    const uint8_t* top = bgr.ptr(2 * cy);
    const uint8_t* bottom = bgr.ptr(std::min(2 * cy + 1, frame.height - 1));
    for (int cx = 0; cx < frame.chromaWidth(); ++cx) {
      const int left = 3 * (2 * cx),
                right = 3 * std::min(2 * cx + 1, frame.width - 1);
      int sum[3];
      for (int c = 0; c < 3; ++c)
        sum[c] =
            top[left + c] + top[right + c] + bottom[left + c] + bottom[right + c];
      const int b = sum[0], g = sum[1], r = sum[2];
      const size_t at = size_t(cy) * size_t(frame.chromaWidth()) + size_t(cx);
      // The sums are four times the average colour, so the 128 offset becomes 512, the half is
      // scaled by 4, and the shift takes two more bits. Dividing once, here, avoids rounding
      // twice.
      frame.u()[at] = Clamp255(
          (w.ur * r + w.ug * g + w.ub * b + (512 << kShift) + (kHalf << 2)) >>
          (kShift + 2));
      frame.v()[at] = Clamp255(
          (w.vr * r + w.vg * g + w.vb * b + (512 << kShift) + (kHalf << 2)) >>
          (kShift + 2));
    }
  }
  return frame;
}

cv::Mat YuvToBgrFixed(const Yuv420& yuv, const FixedWeights& w) {
  Yuv420& source = const_cast<Yuv420&>(yuv);
  cv::Mat bgr(yuv.height, yuv.width, CV_8UC3);
  for (int y = 0; y < yuv.height; ++y) {
    const uint8_t* luma = source.y() + size_t(y) * size_t(yuv.width);
    // Chroma is repeated, not interpolated: rows 2 and 3 both read chroma row 1, and columns pair
    // up likewise.
    const uint8_t* u = source.u() + size_t(y / 2) * size_t(yuv.chromaWidth());
    const uint8_t* v = source.v() + size_t(y / 2) * size_t(yuv.chromaWidth());
    uint8_t* out = bgr.ptr(y);
    for (int x = 0; x < yuv.width; ++x) {
      // The half is added once here and serves all three channels. Limited luma codes under 16 go
      // negative, which the clamp brings to 0 when chroma is neutral.
      const int l = (luma[x] - w.lumaOffset) * w.luma + kHalf, cu = u[x / 2] - 128,
                cv = v[x / 2] - 128;
      out[3 * x] = Clamp255((l + w.bu * cu) >> kShift);
      out[3 * x + 1] = Clamp255((l + w.gu * cu + w.gv * cv) >> kShift);
      out[3 * x + 2] = Clamp255((l + w.rv * cv) >> kShift);
    }
  }
  return bgr;
}

}  // namespace

Yuv420 BgrToYuv709(const cv::Mat& bgr) { return BgrToYuvFixed(bgr, kBt709Limited); }

cv::Mat Yuv709ToBgr(const Yuv420& yuv) { return YuvToBgrFixed(yuv, kBt709Limited); }

Yuv420 BgrToYuv(const cv::Mat& bgr, ColourMatrix matrix, ColourRange range) {
  const bool hd = matrix == ColourMatrix::kBt709;
  if (range == ColourRange::kFull)
    return BgrToYuvFixed(bgr, hd ? kBt709Full : kBt601Full);
  return hd ? BgrToYuv709(bgr) : BgrToYuv(bgr);
}

cv::Mat YuvToBgr(const Yuv420& yuv, ColourMatrix matrix, ColourRange range) {
  const bool hd = matrix == ColourMatrix::kBt709;
  if (range == ColourRange::kFull)
    return YuvToBgrFixed(yuv, hd ? kBt709Full : kBt601Full);
  return hd ? Yuv709ToBgr(yuv) : YuvToBgr(yuv);
}

Yuv420 AsYuv(const Picture& picture) {
  if (picture.IsPlanar()) return picture.yuv;
  return BgrToYuv(picture.bgr, picture.matrix, picture.range);
}

cv::Mat AsBgr(const Picture& picture) {
  // Copying a cv::Mat shares its pixels, so writing into this result would change the picture;
  // AsYuv returns a separate copy.
  if (!picture.IsPlanar()) return picture.bgr;
  return YuvToBgr(picture.yuv, picture.matrix, picture.range);
}

void RequireRenderer(const Transition& transition, RenderFormat format) {
  const bool planar = format == RenderFormat::kPlanar;
  if (planar ? transition.planar == nullptr : transition.packed == nullptr)
    throw Failure("transition \"" + transition.name + "\" has no " +
                  (planar ? "planar (yuv)" : "packed (rgb)") + " renderer");
}

namespace {

// The record points into the frame's bytes, so the frame must outlive it and must not be resized
// meanwhile. Strides equal the plane widths because the planes have no gaps.
YuvFrame FrameOver(Yuv420& frame) {
  YuvFrame record{};
  record.planeY = frame.y();
  record.planeU = frame.u();
  record.planeV = frame.v();
  record.width = frame.width;
  record.height = frame.height;
  record.strideY = frame.width;
  record.strideU = frame.chromaWidth();
  record.strideV = frame.chromaWidth();
  return record;
}

struct ImageDeleter {
  void operator()(TarnImage* image) const { ImageFree(image); }
};
using Image = std::unique_ptr<TarnImage, ImageDeleter>;

// A packed image of 4-byte pixels in B, G, R, A order (alpha 255), stored
// bottom row first as the renderers expect.
Image PackedImage(const cv::Mat& bgr) {
  Image image(ImageCreate(bgr.cols, bgr.rows));
  if (!image) throw Failure("out of memory for a packed image");
  // A header over the image's own bits, with rows of exactly 4 * cols bytes. The flip below fills
  // it in place because size and type match.
  cv::Mat memory(bgr.rows, bgr.cols, CV_8UC4, ImageGetBits(image.get()));
  cv::Mat bgra;
  cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
  cv::flip(bgra, memory, 0);
  return image;
}

// Reverses PackedImage: restores the top row first and drops alpha. The result has its own memory,
// so the image may be freed afterwards.
cv::Mat UprightBgr(TarnImage* image) {
  cv::Mat memory(ImageGetHeight(image), ImageGetWidth(image), CV_8UC4,
                 ImageGetBits(image));
  cv::Mat upright, bgr;
  cv::flip(memory, upright, 0);
  cv::cvtColor(upright, bgr, cv::COLOR_BGRA2BGR);
  return bgr;
}

}  // namespace

Picture RenderFrame(const Transition& transition, RenderFormat format,
                    const Picture& from, const Picture& to, double position,
                    double duration) {
  // Checked before any conversion, so a missing renderer costs no work and the calls below never
  // go through a null pointer.
  RequireRenderer(transition, format);
  TransParams params{};
  params.duration = duration;
  params.position = position;
  Picture result;
  result.matrix = from.matrix;
  result.range = from.range;
  if (format == RenderFormat::kPlanar) {
    // Local copies, even for planar input, since FrameOver needs frames it may take writable
    // pointers from.
    Yuv420 fromYuv = AsYuv(from);
    Yuv420 toYuv = AsYuv(to);
    // Only yuv is filled in this branch; bgr stays empty, which is how IsPlanar recognises the
    // result.
    result.yuv = Yuv420::Blank(fromYuv.width, fromYuv.height);
    YuvFrame out = FrameOver(result.yuv);
    const YuvFrame fromFrame = FrameOver(fromYuv);
    const YuvFrame toFrame = FrameOver(toYuv);
    transition.planar(&out, &fromFrame, &toFrame, &params);
  } else {
    Image fromImage = PackedImage(AsBgr(from));
    Image toImage = PackedImage(AsBgr(to));
    Image out(ImageCreate(from.width(), from.height()));
    if (!out) throw Failure("out of memory for a packed image");
    transition.packed(out.get(), fromImage.get(), toImage.get(), &params);
    // The pixels are copied out before the three images are freed at the end of this block.
    result.bgr = UprightBgr(out.get());
  }
  return result;
}

}  // namespace erasefx::hosting
