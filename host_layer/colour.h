// The host layer's pictures: every door (the command, the Python module, the
// GStreamer element, the frei0r plugins, the WebAssembly module) converts
// between its pictures and the renderers' frames with these functions and
// no others, so that one request gives one picture through every door.
//
// - A door's picture is upright (top row first) 8-bit pixels of 3 or 4
//   bytes, its colour bytes in any order (PixelLayout).
// - Planar frames are YUV 4:2:0 in BT.601 or BT.709, limited or full range.
//   Luma is converted pixel by pixel. Each chroma sample is converted from
//   the average colour of its 2 x 2 block of pixels (its four colours
//   summed, weighted and divided with rounding); at an odd right or bottom
//   edge the last column or row stands in for the missing one. Back to
//   pixels, every pixel of a block takes the block's chroma sample.
// - Packed frames are 4-byte pixels B, G, R and a fourth byte, rows of
//   4 x width bytes, stored bottom row first. Going in, the fourth byte is
//   255. Coming out, wherever a door's picture has a fourth byte it is alpha
//   and is written as 255: the renderers use that byte as a fourth colour
//   byte (Flash brightens it, DoorWay's reflection fades it, the clear value
//   is 0), and a mixed picture is opaque.
//
// Every conversion comes in a whole-picture form and a form over a band of
// rows, which a door may spread over its threads: the bands together give
// the same bytes as the whole.
//
// No OpenCV here: the WebAssembly module and the frei0r plugins link this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "interface/records.h"

namespace erasefx::hosting {

// Y plane of width x height bytes, then U and V planes of
// ((width + 1) / 2) x ((height + 1) / 2) bytes each, with no gaps: the layout
// of a y4m frame and of an I420 picture.
struct Yuv420 {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bytes;

  static Yuv420 Blank(int width, int height);  // all bytes 0
  static size_t ByteCount(int width, int height);
  int chromaWidth() const { return (width + 1) / 2; }
  int chromaHeight() const { return (height + 1) / 2; }
  size_t lumaBytes() const { return size_t(width) * size_t(height); }
  size_t chromaBytes() const {
    return size_t(chromaWidth()) * size_t(chromaHeight());
  }
  uint8_t* y() { return bytes.data(); }
  uint8_t* u() { return y() + lumaBytes(); }
  uint8_t* v() { return u() + chromaBytes(); }
  const uint8_t* y() const { return bytes.data(); }
  const uint8_t* u() const { return y() + lumaBytes(); }
  const uint8_t* v() const { return u() + chromaBytes(); }
};

// The planar renderers' record over planes a door owns (or over a Yuv420):
// the one place a YuvFrame is filled in. The record points into the frame;
// the renderers only read "from" and "to", so a const frame may be passed.
YuvFrame PlanarRecord(uint8_t* y, uint8_t* u, uint8_t* v, int width, int height,
                      int strideY, int strideU, int strideV);
YuvFrame PlanarRecord(Yuv420& frame);
YuvFrame PlanarRecord(const Yuv420& frame);

// The matrix between YUV and RGB: BT.601 for pictures and SD or untagged
// clips, BT.709 for clips tagged as HD.
enum class ColourMatrix { kBt601, kBt709 };

// The range of the YUV codes: limited (Y 16 to 235, U and V 16 to 240, as
// broadcast video and most clips) or full (0 to 255, as JPEG and yuvj420p).
enum class ColourRange { kLimited, kFull };

// Where a pixel's colour bytes lie: `bytes` a pixel (3, or 4 with a fourth
// byte after or between them), the offsets of red, green and blue.
struct PixelLayout {
  int bytes;
  int red, green, blue;
  int fourth;  // the alpha (or padding) byte's offset; -1 for 3-byte pixels
};
inline constexpr PixelLayout kRgb{3, 0, 1, 2, -1};
inline constexpr PixelLayout kBgr{3, 2, 1, 0, -1};
inline constexpr PixelLayout kRgba{4, 0, 1, 2, 3};
inline constexpr PixelLayout kBgra{4, 2, 1, 0, 3};

// An upright picture in a door's memory: `height` rows `step` bytes apart,
// each of `width` pixels laid out as `layout` says.
struct PixelRows {
  const uint8_t* data;
  size_t step;
  int width;
  int height;
  PixelLayout layout;
};
struct MutablePixelRows {
  uint8_t* data;
  size_t step;
  int width;
  int height;
  PixelLayout layout;
};

// ---- planar ---------------------------------------------------------------

// Converts the picture into `frame` (its size, planes written in place).
// The band form converts chroma rows [firstChromaRow, endChromaRow) and
// the luma rows over them.
void ToPlanar(const PixelRows& picture, const YuvFrame& frame, ColourMatrix matrix,
              ColourRange range);
void ToPlanarBand(const PixelRows& picture, const YuvFrame& frame,
                  ColourMatrix matrix, ColourRange range, int firstChromaRow,
                  int endChromaRow);
Yuv420 ToYuv420(const PixelRows& picture, ColourMatrix matrix, ColourRange range);

// Converts `frame` into the picture (its size); a fourth byte becomes 255.
// The band form converts picture rows [firstRow, endRow).
void FromPlanar(const YuvFrame& frame, const MutablePixelRows& picture,
                ColourMatrix matrix, ColourRange range);
void FromPlanarBand(const YuvFrame& frame, const MutablePixelRows& picture,
                    ColourMatrix matrix, ColourRange range, int firstRow,
                    int endRow);

// ---- packed ---------------------------------------------------------------

// The packed renderers' row length of a picture `width` pixels wide.
inline size_t PackedRowBytes(int width) { return 4 * size_t(width); }

// The picture as a packed frame: B, G, R, 255 in rows `packedStep` bytes
// apart, bottom row first (picture row r is packed row height - 1 - r).
// The band form copies picture rows [firstRow, endRow).
void ToPacked(const PixelRows& picture, uint8_t* packed, size_t packedStep);
void ToPackedBand(const PixelRows& picture, uint8_t* packed, size_t packedStep,
                  int firstRow, int endRow);

// A packed frame (bottom row first) back into the upright picture: colour
// bytes, and 255 in a fourth byte.
void FromPacked(const uint8_t* packed, size_t packedStep,
                const MutablePixelRows& picture);
void FromPackedBand(const uint8_t* packed, size_t packedStep,
                    const MutablePixelRows& picture, int firstRow, int endRow);

// Sets the fourth byte of every pixel to 255, for a door that let a
// renderer draw straight into its 4-byte picture (a transition whose
// packed renderer treats every row alike needs no row flip).
void MakeOpaque(const MutablePixelRows& picture);

}  // namespace erasefx::hosting
