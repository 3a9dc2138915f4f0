/*
 * Two RGBA pictures are converted into a renderer's own layout inside one caller-supplied buffer,
 * a transition frame is drawn there, and the result is converted back to RGBA. The buffer is the
 * only state the three steps share, so every band of both inputs must be in before the drawing,
 * and the drawing done before a band is taken out. Offsets into it are worked out afresh from
 * width, height and layout on each call, so these must stay the same from the first step to the
 * last.
 */
#include "wasm/picture.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "frame/random.h"
#include "host_layer/colour.h"
#include "host_layer/drawing.h"
#include "tarn_image.h"

namespace erasefx::wasm {
namespace {

using hosting::ColourMatrix;
using hosting::ColourRange;

// A target rather than a limit: two rows wider than 16384 pixels already pass it.
constexpr size_t kBandBytes = 128 * 1024;

// The rows are taken as tightly packed, with no padding between them. Constness picks the
// overload: inputs get the read-only view, the output the writable one.
hosting::PixelRows Rows(const uint8_t* rgba, int32_t width, int32_t height) {
  return hosting::PixelRows{rgba, hosting::PackedRowBytes(width), width, height,
                            hosting::kRgba};
}

hosting::MutablePixelRows Rows(uint8_t* rgba, int32_t width, int32_t height) {
  return hosting::MutablePixelRows{rgba, hosting::PackedRowBytes(width), width,
                                   height, hosting::kRgba};
}

// work's frames: planar ones (Y, U, V with no gaps) or packed ones, each of
// `FrameBytes` bytes, in the order "from", "to", "out".
enum Frame { kFrom = 0, kTo = 1, kOut = 2 };

// Also the distance between neighbouring frames in work, since a Frame value multiplies it to find
// where that frame starts.
size_t FrameBytes(bool planar, int32_t width, int32_t height) {
  return planar ? hosting::Yuv420::ByteCount(width, height)
                : hosting::PackedRowBytes(width) * size_t(height);
}

// The planar record of picture rows [firstRow, endRow) of frame `f`, as a
// frame of its own (`firstRow` even: its chroma rows start with a block).
YuvFrame PlanarBand(uint8_t* work, Frame f, int32_t width, int32_t height,
                    int32_t firstRow, int32_t endRow) {
  // Odd sizes round up, so the last column or row still has a chroma sample. With width 5 and
  // height 4, luma takes 20 bytes and each chroma plane 6; a band from row 2 starts its Y at byte
  // 10, U at 20 + 3 = 23 and V at 20 + 6 + 3 = 29 of the frame.
  const int32_t chromaWidth = (width + 1) / 2;
  const size_t lumaBytes = size_t(width) * size_t(height);
  const size_t chromaBytes = size_t(chromaWidth) * size_t((height + 1) / 2);
  uint8_t* y = work + f * FrameBytes(true, width, height);
  const size_t chromaRow = size_t(firstRow / 2) * size_t(chromaWidth);
  // Plane starts come from the whole picture's height, but the record's own height is the band's.
  // Only the picture's last band may end on an odd row, otherwise two bands would write the same
  // chroma row.
  return hosting::PlanarRecord(y + size_t(firstRow) * size_t(width),
                               y + lumaBytes + chromaRow,
                               y + lumaBytes + chromaBytes + chromaRow, width,
                               endRow - firstRow, width, chromaWidth, chromaWidth);
}

// Where picture rows [firstRow, endRow) of packed frame `f` start: packed
// rows are bottom first, so the band's last picture row comes first.
uint8_t* PackedBand(uint8_t* work, Frame f, int32_t width, int32_t height,
                    int32_t endRow) {
  // For height 10 and picture rows 0 to 3, endRow is 4 and the band starts 6 rows in: memory rows
  // 6 to 9 hold picture rows 3 down to 0.
  return work + f * FrameBytes(false, width, height) +
         size_t(height - endRow) * hosting::PackedRowBytes(width);
}

}  // namespace

size_t WorkBytes(bool planar, int32_t width, int32_t height) {
  return 3 * FrameBytes(planar, width, height);
}

int32_t BandRows(int32_t width) {
  const size_t rows =
      kBandBytes / std::max<size_t>(hosting::PackedRowBytes(width), 1);
  // Clearing the low bit keeps the next band's firstRow even. A width of 1920 gives 131072 / 7680
  // = 17 rows, made 16; a row too wide for the budget gives 0, raised to 2.
  return std::max<int32_t>(2, static_cast<int32_t>(std::min<size_t>(rows, 1 << 20)) &
                                  ~1);
}

void PicturesIn(bool planar, const uint8_t* fromRows, const uint8_t* toRows,
                int32_t width, int32_t height, int32_t firstRow, int32_t endRow,
                uint8_t* work) {
  // The RGBA blocks hold just the band, so their views are this many rows high, while the work
  // offsets still need the full height.
  const int32_t rows = endRow - firstRow;
  if (planar) {
    hosting::ToPlanar(Rows(fromRows, width, rows),
                      PlanarBand(work, kFrom, width, height, firstRow, endRow),
                      ColourMatrix::kBt601, ColourRange::kLimited);
    hosting::ToPlanar(Rows(toRows, width, rows),
                      PlanarBand(work, kTo, width, height, firstRow, endRow),
                      ColourMatrix::kBt601, ColourRange::kLimited);
  } else {
    const size_t rowBytes = hosting::PackedRowBytes(width);
    hosting::ToPacked(Rows(fromRows, width, rows),
                      PackedBand(work, kFrom, width, height, endRow), rowBytes);
    hosting::ToPacked(Rows(toRows, width, rows),
                      PackedBand(work, kTo, width, height, endRow), rowBytes);
  }
}

void DrawFrame(const TransInfo& record, bool planar, int32_t width, int32_t height,
               double position, double duration, uint8_t* work) {
  TransParams params{};
  params.duration = duration;
  params.position = position;
  // The module has the plug-in's generator at hand and one thread: its
  // parallel loops run on it, so only the state needs setting.
  hosting::DrawingMeans means;
  means.randomState = &RuntimeRandState;
  means.setRandomState = &SetRuntimeRandState;
  std::string identifier;
  for (const char16_t* unit = record.guid; *unit != 0; ++unit)
    identifier.push_back(static_cast<char>(*unit));  // hexadecimal and "-"
  const hosting::RenderFormat format =
      planar ? hosting::RenderFormat::kPlanar : hosting::RenderFormat::kPacked;
  // The rule is chosen by transition and layout together, so the planar and packed forms of one
  // record can be drawn under different rules.
  hosting::DrawByRule(
      hosting::ReproducibleDrawing(identifier, format),
      [&] {
        if (planar) {
          YuvFrame frames[3];
          for (Frame f : {kFrom, kTo, kOut})
            frames[f] = PlanarBand(work, f, width, height, 0, height);
          // Renderers take the output first, unlike the order of the frames in work.
          record.yuvEntry(&frames[kOut], &frames[kFrom], &frames[kTo], &params);
        } else {
          ImageHandle images[3];
          // With endRow equal to height the band offset is zero, so each image wraps its frame
          // from the first byte.
          for (Frame f : {kFrom, kTo, kOut})
            images[f] = ImageWrap(width, height,
                                  PackedBand(work, f, width, height, height), 0);
          record.rgbEntry(images[kOut], images[kFrom], images[kTo], &params);
          for (ImageHandle image : images) ImageFree(image);
        }
      },
      means);
}

void PictureOut(bool planar, uint8_t* outRows, int32_t width, int32_t height,
                int32_t firstRow, int32_t endRow, const uint8_t* work) {
  // (the band records only read the frame)
  uint8_t* frames = const_cast<uint8_t*>(work);
  const int32_t rows = endRow - firstRow;
  if (planar) {
    hosting::FromPlanar(PlanarBand(frames, kOut, width, height, firstRow, endRow),
                        Rows(outRows, width, rows), ColourMatrix::kBt601,
                        ColourRange::kLimited);
  } else {
    hosting::FromPacked(PackedBand(frames, kOut, width, height, endRow),
                        hosting::PackedRowBytes(width), Rows(outRows, width, rows));
  }
}

void RenderRgba(const TransInfo& record, bool planar, uint8_t* out,
                const uint8_t* from, const uint8_t* to, int32_t width,
                int32_t height, double position, double duration, uint8_t* work) {
  // One band covering the whole picture, which meets the even firstRow rule at 0. Both inputs are
  // read in full before out is written.
  PicturesIn(planar, from, to, width, height, 0, height, work);
  DrawFrame(record, planar, width, height, position, duration, work);
  PictureOut(planar, out, width, height, 0, height, work);
}

}  // namespace erasefx::wasm
