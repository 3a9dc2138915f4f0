#include "hosting/rgb_frame.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/imgproc/hal/hal.hpp>

#include "hosting/errors.h"
#include "tarn_image.h"

namespace erasefx::hosting {
namespace {

// Pixel memory for the frames of one call, left uncleared: the conversions
// write every byte of the inputs, and every renderer fills its whole output.
// Fresh memory of a frame's size costs more than converting the frame (the
// system maps and clears each page at its first touch), so a call's memory
// goes back to a small store when the call ends, for the next call to take.
class Scratch {
 public:
  explicit Scratch(size_t count);
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  uint8_t* get() const { return bytes_.get(); }

 private:
  std::unique_ptr<uint8_t[]> bytes_;
  size_t capacity_ = 0;
};

// The memory of the last calls' frames: enough for two calls at a time (a
// call takes three blocks). At 3840 x 2160 a packed frame is 33 MB.
class ScratchStore {
 public:
  static constexpr size_t kKept = 6;

  // The smallest kept block of at least `count` bytes, or a new one.
  std::unique_ptr<uint8_t[]> Take(size_t count, size_t* capacity) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      auto best = kept_.end();
      for (auto block = kept_.begin(); block != kept_.end(); ++block)
        if (block->capacity >= count &&
            (best == kept_.end() || block->capacity < best->capacity))
          best = block;
      if (best != kept_.end()) {
        std::unique_ptr<uint8_t[]> bytes = std::move(best->bytes);
        *capacity = best->capacity;
        kept_.erase(best);
        return bytes;
      }
    }
    *capacity = count;
    return std::unique_ptr<uint8_t[]>(new uint8_t[count]);
  }

  // Keeps the block, making room by letting the smallest kept one go.
  void Give(std::unique_ptr<uint8_t[]> bytes, size_t capacity) {
    const std::lock_guard<std::mutex> lock(mutex_);
    kept_.push_back({std::move(bytes), capacity});
    if (kept_.size() > kKept)
      kept_.erase(std::min_element(kept_.begin(), kept_.end(),
                                   [](const Block& x, const Block& y) {
                                     return x.capacity < y.capacity;
                                   }));
  }

  static ScratchStore& Instance() {
    static ScratchStore* store = new ScratchStore;  // outlives every call
    return *store;
  }

 private:
  struct Block {
    std::unique_ptr<uint8_t[]> bytes;
    size_t capacity;
  };
  std::mutex mutex_;
  std::vector<Block> kept_;
};

Scratch::Scratch(size_t count)
    : bytes_(ScratchStore::Instance().Take(count, &capacity_)) {}

Scratch::~Scratch() { ScratchStore::Instance().Give(std::move(bytes_), capacity_); }

// A planar frame laid out as Yuv420 lays it out (Y, then U, then V, without
// gaps). For an even width and height that is OpenCV's I420 picture too.
class PlanarFrame {
 public:
  PlanarFrame(int width, int height)
      : width_(width), height_(height), bytes_(Yuv420::ByteCount(width, height)) {}

  int width() const { return width_; }
  int height() const { return height_; }
  bool even() const { return width_ % 2 == 0 && height_ % 2 == 0; }
  size_t lumaBytes() const { return size_t(width_) * size_t(height_); }
  size_t chromaBytes() const {
    return size_t((width_ + 1) / 2) * size_t((height_ + 1) / 2);
  }
  uint8_t* luma() { return bytes_.get(); }
  uint8_t* chroma() { return luma() + lumaBytes(); }  // U, then V

  // The frame as OpenCV's I420 picture; only for an even size.
  cv::Mat AsI420() { return cv::Mat(height_ * 3 / 2, width_, CV_8UC1, luma()); }

  YuvFrame Record() {
    YuvFrame record{};
    record.planeY = luma();
    record.planeU = chroma();
    record.planeV = chroma() + chromaBytes();
    record.width = width_;
    record.height = height_;
    record.strideY = width_;
    record.strideU = (width_ + 1) / 2;
    record.strideV = (width_ + 1) / 2;
    return record;
  }

 private:
  int width_;
  int height_;
  Scratch bytes_;
};

// Scratch memory seen as a picture of rows x cols pixels of an OpenCV type.
class ScratchPicture {
 public:
  ScratchPicture(int rows, int cols, int type)
      : bytes_(size_t(rows) * size_t(cols) * CV_ELEM_SIZE(type)),
        picture_(rows, cols, type, bytes_.get()) {}

  cv::Mat& get() { return picture_; }

 private:
  Scratch bytes_;
  cv::Mat picture_;
};

int Even(int size) { return (size + 1) / 2 * 2; }

// `picture` with its last column and row repeated up to the size of `even`,
// as copyMakeBorder's BORDER_REPLICATE pads it, its rows spread over the
// parallel-loop threads.
void PadByRepeating(const cv::Mat& picture, cv::Mat& even) {
  const size_t pixel = picture.elemSize(), row = picture.cols * pixel;
  cv::parallel_for_(cv::Range(0, even.rows), [&](const cv::Range& rows) {
    for (int y = rows.start; y < rows.end; ++y) {
      const uint8_t* source = picture.ptr(std::min(y, picture.rows - 1));
      uint8_t* target = even.ptr(y);
      std::memcpy(target, source, row);
      for (size_t x = row; x < even.cols * pixel; x += pixel)
        std::memcpy(target + x, source + row - pixel, pixel);
    }
  });
}

// The top-left part of `picture` that `part` has room for, copied into it
// rows in parallel.
void CopyTopLeft(const cv::Mat& picture, cv::Mat& part) {
  const size_t row = part.cols * part.elemSize();
  cv::parallel_for_(cv::Range(0, part.rows), [&](const cv::Range& rows) {
    for (int y = rows.start; y < rows.end; ++y)
      std::memcpy(part.ptr(y), picture.ptr(y), row);
  });
}

// BgrToYuv's conversion of the picture's BGR twin, which pads an odd size by
// repeating the last column or row, converts, and crops. The chroma planes
// of the padded picture are exactly the frame's.
void RgbToPlanar(const cv::Mat& rgb, PlanarFrame& frame) {
  if (frame.even()) {
    cv::Mat i420 = frame.AsI420();
    cv::cvtColor(rgb, i420, cv::COLOR_RGB2YUV_I420);
    return;
  }
  const int evenWidth = Even(rgb.cols), evenHeight = Even(rgb.rows);
  ScratchPicture padded(evenHeight, evenWidth, CV_8UC3);
  PadByRepeating(rgb, padded.get());
  ScratchPicture i420(evenHeight * 3 / 2, evenWidth, CV_8UC1);
  cv::cvtColor(padded.get(), i420.get(), cv::COLOR_RGB2YUV_I420);
  cv::Mat luma(frame.height(), frame.width(), CV_8UC1, frame.luma());
  CopyTopLeft(i420.get(), luma);
  std::memcpy(frame.chroma(), i420.get().ptr(evenHeight), 2 * frame.chromaBytes());
}

// YuvToBgr's conversion, to RGB: an odd size has its luma padded by
// repeating the last column or row, is converted, and cropped.
void PlanarToRgb(PlanarFrame& frame, cv::Mat& rgb) {
  if (frame.even()) {
    cv::cvtColor(frame.AsI420(), rgb, cv::COLOR_YUV2RGB_I420);
    return;
  }
  const int evenWidth = Even(frame.width()), evenHeight = Even(frame.height());
  ScratchPicture i420(evenHeight * 3 / 2, evenWidth, CV_8UC1);
  const cv::Mat luma(frame.height(), frame.width(), CV_8UC1, frame.luma());
  cv::Mat paddedLuma = i420.get().rowRange(0, evenHeight);
  PadByRepeating(luma, paddedLuma);
  std::memcpy(i420.get().ptr(evenHeight), frame.chroma(), 2 * frame.chromaBytes());
  ScratchPicture padded(evenHeight, evenWidth, CV_8UC3);
  cv::cvtColor(i420.get(), padded.get(), cv::COLOR_YUV2RGB_I420);
  CopyTopLeft(padded.get(), rgb);
}

// Rows of `sourceChannels`-byte pixels copied to rows of `targetChannels`
// bytes in the other row order, red and blue swapped: RGB and packed B, G,
// R, A both ways (alpha 255 on the way in), as cvtColor and a flip make them.
void SwapAndFlipRows(const uint8_t* source, size_t sourceStep, int sourceChannels,
                     uint8_t* target, size_t targetStep, int targetChannels,
                     int width, int height) {
  cv::parallel_for_(cv::Range(0, height), [&](const cv::Range& rows) {
    for (int row = rows.start; row < rows.end; ++row)
      cv::hal::cvtBGRtoBGR(source + size_t(row) * sourceStep, sourceStep,
                           target + size_t(height - 1 - row) * targetStep,
                           targetStep, width, 1, CV_8U, sourceChannels,
                           targetChannels, true);
  });
}

struct ImageDeleter {
  void operator()(TarnImage* image) const { ImageFree(image); }
};
using Image = std::unique_ptr<TarnImage, ImageDeleter>;

Image WrapImage(uint8_t* bits, int width, int height) {
  Image image(ImageWrap(width, height, bits, 0));
  if (!image) throw Failure("out of memory for a packed image");
  return image;
}

void RenderPlanar(const Transition& transition, const cv::Mat& from,
                  const cv::Mat& to, const TransParams& params, cv::Mat& out) {
  PlanarFrame fromFrame(from.cols, from.rows), toFrame(from.cols, from.rows),
      outFrame(from.cols, from.rows);
  RgbToPlanar(from, fromFrame);
  RgbToPlanar(to, toFrame);
  YuvFrame outRecord = outFrame.Record();
  const YuvFrame fromRecord = fromFrame.Record(), toRecord = toFrame.Record();
  transition.planar(&outRecord, &fromRecord, &toRecord, &params);
  PlanarToRgb(outFrame, out);
}

void RenderPacked(const Transition& transition, const cv::Mat& from,
                  const cv::Mat& to, const TransParams& params, cv::Mat& out) {
  const int width = from.cols, height = from.rows;
  const size_t rowBytes = 4 * size_t(width);
  const Scratch fromBits(rowBytes * height), toBits(rowBytes * height),
      outBits(rowBytes * height);
  SwapAndFlipRows(from.ptr(), from.step, 3, fromBits.get(), rowBytes, 4, width,
                  height);
  SwapAndFlipRows(to.ptr(), to.step, 3, toBits.get(), rowBytes, 4, width, height);
  const Image fromImage = WrapImage(fromBits.get(), width, height),
              toImage = WrapImage(toBits.get(), width, height),
              outImage = WrapImage(outBits.get(), width, height);
  transition.packed(outImage.get(), fromImage.get(), toImage.get(), &params);
  SwapAndFlipRows(outBits.get(), rowBytes, 4, out.ptr(), out.step, 3, width, height);
}

}  // namespace

void RenderRgbFrame(const Transition& transition, RenderFormat format,
                    const cv::Mat& from, const cv::Mat& to, double position,
                    double duration, cv::Mat& out) {
  RequireRenderer(transition, format);
  for (const cv::Mat* picture : {&from, &to, static_cast<const cv::Mat*>(&out)})
    if (picture->type() != CV_8UC3 || picture->size() != from.size() || from.empty())
      throw Failure("RenderRgbFrame takes three RGB pictures of one size");
  TransParams params{};
  params.duration = duration;
  params.position = position;
  if (format == RenderFormat::kPlanar)
    RenderPlanar(transition, from, to, params, out);
  else RenderPacked(transition, from, to, params, out);
}

}  // namespace erasefx::hosting
