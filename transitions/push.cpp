// Push. S columns of "to" have entered: in every row output column x shows
// "to" column W - S + x when x < S and "from" column x - S otherwise. Both
// parts are contiguous runs, so each row is two block copies, in luma and in
// chroma alike.
//
// Its plain reading, pixel by pixel: tests/reference/push_reference.cpp.
#include "transitions/push.h"

#include <cstring>

#include "frame/counts.h"
#include "frame/host_log.h"
#include "frame/packed.h"
#include "frame/planar.h"
#include "frame/progress.h"
#include "frame/rows.h"
#include "interface/image_proc.h"

namespace erasefx {
namespace {

// The packed renderer's one message, at this level, naming this line.
constexpr int32_t kSizeMismatchLevel = 64;
constexpr SourcePlace kSizeMismatchPlace{SourceBaseName(u"" __FILE__), 4102};
constexpr const char16_t* kSizeMismatchFormat =
    u"TrPushRGB input size not equal,input1:[%d, %d],input2:[%d,%d]  [%ls, %d]";

// The push distance S, clamped to 0..W: beyond either end the whole picture
// is one frame, and the copy lengths stay inside the rows.
struct PushSplit {
  int32_t toColumns;    // S: leading columns taken from the end of "to"
  int32_t fromColumns;  // W - S: trailing columns taken from the start of "from"

  static PushSplit From(int32_t width, double travelled) {
    const int32_t s = ClampInt(ToCount(travelled), 0, width);
    return PushSplit{s, width - s};
  }
};

// Chroma sample c decides from pixel 2c and reads half that pixel's source
// column: "to" column (2c + W - S) / 2 = c + (W - S) / 2 for 2c < S, and
// "from" column (2c - S) / 2 = c - (S + 1) / 2 otherwise. Both are runs.
void PushChromaRow(const PushSplit& split, int32_t chromaWidth, uint8_t* out,
                   const uint8_t* from, const uint8_t* to) {
  const int32_t toSamples = (split.toColumns + 1) / 2;
  CopyRun(out, to + split.fromColumns / 2, toSamples);
  CopyRun(out + toSamples, from, chromaWidth - toSamples);
}

struct ImageSize {
  int32_t width;
  int32_t height;

  static ImageSize Of(ImageHandle image) {
    const int32_t width = ImageGetWidth(image);
    return ImageSize{width, ImageGetHeight(image)};
  }
  // The pixel count as a 32-bit product; unsigned arithmetic wraps the same
  // way without the undefined behaviour of a signed overflow.
  uint32_t PixelCount() const {
    return static_cast<uint32_t>(width) * static_cast<uint32_t>(height);
  }
};

void ReportSizeMismatch(const ImageSize& from, const ImageSize& to) {
  LogToHost(kSizeMismatchLevel, kSizeMismatchPlace, kSizeMismatchFormat, from.width,
            from.height, to.width, to.height);
}

}  // namespace
}  // namespace erasefx

using namespace erasefx;

void TrPushYUV(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
               const TransParams* params) {
  PlanarFrames frames;
  if (!OpenPlanar(u"TrPushYUV", out, from, to, params, &frames)) return;
  const PushSplit split =
      PushSplit::From(frames.width, static_cast<double>(frames.width) *
                                        EasedPosition(*params) / params->duration);

  for (int32_t y = 0; y < frames.height; ++y) {
    uint8_t* outRow = frames.outY.Row(y);
    CopyRun(outRow, frames.toY.Row(y) + split.fromColumns, split.toColumns);
    CopyRun(outRow + split.toColumns, frames.fromY.Row(y), split.fromColumns);
  }
  for (int32_t cy = 0; cy < frames.chromaHeight; ++cy) {
    PushChromaRow(split, frames.chromaWidth, frames.outU.Row(cy),
                  frames.fromU.Row(cy), frames.toU.Row(cy));
    PushChromaRow(split, frames.chromaWidth, frames.outV.Row(cy),
                  frames.fromV.Row(cy), frames.toV.Row(cy));
  }
}

void TrPushRGB(ImageHandle out, ImageHandle from, ImageHandle to,
               const TransParams* params) {
  const ImageSize outSize = ImageSize::Of(out);
  const ImageSize fromSize = ImageSize::Of(from);
  const ImageSize toSize = ImageSize::Of(to);
  if (fromSize.PixelCount() != toSize.PixelCount()) {
    ReportSizeMismatch(fromSize, toSize);
    return;  // the output stays as the host handed it in
  }

  PackedImages images;
  if (!OpenPackedBits(u"TrPushRGB", outSize.width, outSize.height, out, from, to,
                      params, &images)) {
    return;
  }
  const PushSplit split =
      PushSplit::From(images.width, static_cast<double>(images.width) *
                                        params->position / params->duration);
  const size_t toBytes = static_cast<size_t>(split.toColumns) * kBytesPerPixel;
  const size_t fromBytes = static_cast<size_t>(split.fromColumns) * kBytesPerPixel;

  for (int32_t row = 0; row < images.height; ++row) {
    uint8_t* outRow = images.OutRow(row);
    std::memcpy(outRow, images.ToRow(row) + fromBytes, toBytes);
    std::memcpy(outRow + toBytes, images.FromRow(row), fromBytes);
  }
}
