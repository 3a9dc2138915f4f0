#include "host_layer/rgb_frame.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <opencv2/core/utility.hpp>

#include "host_layer/colour.h"
#include "host_layer/errors.h"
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
// gaps), in scratch memory.
class PlanarFrame {
 public:
  PlanarFrame(int width, int height)
      : width_(width), height_(height), bytes_(Yuv420::ByteCount(width, height)) {}

  YuvFrame Record() const {
    const int chromaWidth = (width_ + 1) / 2;
    uint8_t* u = bytes_.get() + size_t(width_) * size_t(height_);
    uint8_t* v = u + size_t(chromaWidth) * size_t((height_ + 1) / 2);
    return PlanarRecord(bytes_.get(), u, v, width_, height_, width_, chromaWidth,
                        chromaWidth);
  }

 private:
  int width_;
  int height_;
  Scratch bytes_;
};

PixelRows RowsOf(const cv::Mat& rgb) {
  return PixelRows{rgb.ptr(), rgb.step, rgb.cols, rgb.rows, kRgb};
}

MutablePixelRows RowsOf(cv::Mat& rgb) {
  return MutablePixelRows{rgb.ptr(), rgb.step, rgb.cols, rgb.rows, kRgb};
}

// The host layer's conversions (host_layer/colour.h), their bands spread over
// the parallel-loop threads.
void RgbToPlanar(const cv::Mat& rgb, const YuvFrame& frame) {
  cv::parallel_for_(cv::Range(0, (rgb.rows + 1) / 2), [&](const cv::Range& rows) {
    ToPlanarBand(RowsOf(rgb), frame, ColourMatrix::kBt601, ColourRange::kLimited,
                 rows.start, rows.end);
  });
}

void PlanarToRgb(const YuvFrame& frame, cv::Mat& rgb) {
  cv::parallel_for_(cv::Range(0, rgb.rows), [&](const cv::Range& rows) {
    FromPlanarBand(frame, RowsOf(rgb), ColourMatrix::kBt601, ColourRange::kLimited,
                   rows.start, rows.end);
  });
}

void RgbToPacked(const cv::Mat& rgb, uint8_t* packed) {
  cv::parallel_for_(cv::Range(0, rgb.rows), [&](const cv::Range& rows) {
    ToPackedBand(RowsOf(rgb), packed, PackedRowBytes(rgb.cols), rows.start,
                 rows.end);
  });
}

void PackedToRgb(const uint8_t* packed, cv::Mat& rgb) {
  cv::parallel_for_(cv::Range(0, rgb.rows), [&](const cv::Range& rows) {
    FromPackedBand(packed, PackedRowBytes(rgb.cols), RowsOf(rgb), rows.start,
                   rows.end);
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
  const PlanarFrame fromFrame(from.cols, from.rows), toFrame(from.cols, from.rows),
      outFrame(from.cols, from.rows);
  const YuvFrame fromRecord = fromFrame.Record(), toRecord = toFrame.Record();
  YuvFrame outRecord = outFrame.Record();
  RgbToPlanar(from, fromRecord);
  RgbToPlanar(to, toRecord);
  transition.planar(&outRecord, &fromRecord, &toRecord, &params);
  PlanarToRgb(outRecord, out);
}

void RenderPacked(const Transition& transition, const cv::Mat& from,
                  const cv::Mat& to, const TransParams& params, cv::Mat& out) {
  const int width = from.cols, height = from.rows;
  const size_t bytes = PackedRowBytes(width) * size_t(height);
  const Scratch fromBits(bytes), toBits(bytes), outBits(bytes);
  RgbToPacked(from, fromBits.get());
  RgbToPacked(to, toBits.get());
  const Image fromImage = WrapImage(fromBits.get(), width, height),
              toImage = WrapImage(toBits.get(), width, height),
              outImage = WrapImage(outBits.get(), width, height);
  transition.packed(outImage.get(), fromImage.get(), toImage.get(), &params);
  PackedToRgb(outBits.get(), out);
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
