// Erase_slide. The edge column S is the number of columns on the "to" side;
// "from" stays where it is. Every output sample is a copy of one source
// sample, so each row is two block copies.
//
// Its plain reading, pixel by pixel: tests/reference/erase_slide_reference.cpp.
#include "transitions/erase_slide.h"

#include <cstring>

#include "frame/counts.h"
#include "frame/packed.h"
#include "frame/planar.h"
#include "frame/progress.h"
#include "frame/rows.h"

namespace erasefx {
namespace {

// S, clamped to 0..W: the eased curve leaves [0, 1] only outside the
// transition, and beyond either end the picture is one whole frame.
struct SlideEdge {
  int32_t toColumns;  // S
  int32_t width;      // W

  static SlideEdge From(int32_t width, double travelled) {
    return SlideEdge{ClampInt(ToCount(travelled), 0, width), width};
  }
  int32_t FromColumns() const { return width - toColumns; }
};

// The sliding "to" frame shows its right-hand end: output column x < S is
// "to" column W - S + x. "from" keeps its columns.
void SlidePlanarLumaRow(const SlideEdge& edge, uint8_t* out, const uint8_t* from,
                        const uint8_t* to) {
  CopyRun(out, to + edge.FromColumns(), edge.toColumns);
  CopyRun(out + edge.toColumns, from + edge.toColumns, edge.FromColumns());
}

// Chroma sample c decides from pixel 2c: for 2c < S it is "to" chroma
// column (W - S + 2c) / 2 = c + (W - S) / 2, a run; otherwise "from" column c.
void SlidePlanarChromaRow(const SlideEdge& edge, int32_t chromaWidth, uint8_t* out,
                          const uint8_t* from, const uint8_t* to) {
  const int32_t toSamples = (edge.toColumns + 1) / 2;
  CopyRun(out, to + edge.FromColumns() / 2, toSamples);
  CopyRun(out + toSamples, from + toSamples, chromaWidth - toSamples);
}

}  // namespace
}  // namespace erasefx

using namespace erasefx;

void TrEraseSlideYUV(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
                     const TransParams* params) {
  PlanarFrames frames;
  if (!OpenPlanar(u"TrEraseSlideYUV", out, from, to, params, &frames)) return;
  const SlideEdge edge =
      SlideEdge::From(frames.width, static_cast<double>(frames.width) *
                                        EasedPosition(*params) / params->duration);

  for (int32_t y = 0; y < frames.height; ++y) {
    SlidePlanarLumaRow(edge, frames.outY.Row(y), frames.fromY.Row(y),
                       frames.toY.Row(y));
  }
  for (int32_t cy = 0; cy < frames.chromaHeight; ++cy) {
    SlidePlanarChromaRow(edge, frames.chromaWidth, frames.outU.Row(cy),
                         frames.fromU.Row(cy), frames.toU.Row(cy));
    SlidePlanarChromaRow(edge, frames.chromaWidth, frames.outV.Row(cy),
                         frames.fromV.Row(cy), frames.toV.Row(cy));
  }
}

// "to" is uncovered in place: each row takes its first S pixels from "to" and
// the rest from "from". Whole images move in one copy; otherwise each row is
// two copies, which writes every byte once instead of copying "from" first.
void TrEraseSlideRGB(ImageHandle out, ImageHandle from, ImageHandle to,
                     const TransParams* params) {
  PackedImages images;
  if (!OpenPacked(u"TrEraseSlideRGB", out, from, to, params, &images)) return;
  const SlideEdge edge =
      SlideEdge::From(images.width, static_cast<double>(images.width) *
                                        EasedPosition(*params) / params->duration);

  if (edge.toColumns == 0) {
    std::memcpy(images.out, images.from, images.ImageBytes());
    return;
  }
  if (edge.toColumns == images.width) {
    std::memcpy(images.out, images.to, images.ImageBytes());
    return;
  }
  const size_t toBytes = static_cast<size_t>(edge.toColumns) * kBytesPerPixel;
  const size_t fromBytes = images.rowSize - toBytes;
  for (int32_t row = 0; row < images.height; ++row) {
    uint8_t* outRow = images.OutRow(row);
    std::memcpy(outRow, images.ToRow(row), toBytes);
    std::memcpy(outRow + toBytes, images.FromRow(row) + toBytes, fromBytes);
  }
}
