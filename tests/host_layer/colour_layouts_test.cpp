// The host layer's picture conversions give one result whatever the pixel
// layout: 4-byte pictures go through whole-word and (in the WebAssembly
// module) 16-pixel vector rows, 3-byte ones and uncommon layouts through the
// plain loops, so the same picture in each layout must give the same frames
// and pixels, at every width around the vector rows' steps (their tails, an
// odd last column, one pixel), every height (an odd last row, one row), every
// matrix and range, padded rows and bands. Built natively and for the
// WebAssembly module (tests/wasm/colour_layouts.test.mjs); no OpenCV.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "host_layer/colour.h"

namespace erasefx::hosting {
namespace {

struct Setting {
  ColourMatrix matrix;
  ColourRange range;
};
const Setting kSettings[] = {{ColourMatrix::kBt601, ColourRange::kLimited},
                             {ColourMatrix::kBt601, ColourRange::kFull},
                             {ColourMatrix::kBt709, ColourRange::kLimited},
                             {ColourMatrix::kBt709, ColourRange::kFull}};

// The reference layout (3 bytes: the plain loops) and the others, among them
// one no door uses (the fourth byte first: the plain loops too).
constexpr PixelLayout kArgb{4, 1, 2, 3, 0};
const PixelLayout kLayouts[] = {kRgba, kBgra, kBgr, kArgb};

const int kWidths[] = {1, 2, 3, 15, 16, 17, 31, 32, 33, 34, 63, 64, 65, 97};
const int kHeights[] = {1, 2, 3, 4, 5};

// A picture of width x height pixels in `layout`, its rows `padding` bytes
// longer than the pixels (filled with 7), the fourth byte arbitrary.
struct Picture {
  int width, height;
  PixelLayout layout;
  size_t step;
  std::vector<uint8_t> bytes;
  PixelRows rows() const { return {bytes.data(), step, width, height, layout}; }
  MutablePixelRows mutableRows() {
    return {bytes.data(), step, width, height, layout};
  }
};

Picture Blank(int width, int height, PixelLayout layout) {
  const size_t step = size_t(width) * size_t(layout.bytes) + 5;
  return {width, height, layout, step,
          std::vector<uint8_t>(step * size_t(height), 7)};
}

// The colours of `rgb` (a kRgb picture) in `layout`; fourth bytes random.
Picture InLayout(const Picture& rgb, PixelLayout layout, std::mt19937& random) {
  Picture picture = Blank(rgb.width, rgb.height, layout);
  for (int y = 0; y < rgb.height; ++y)
    for (int x = 0; x < rgb.width; ++x) {
      const uint8_t* from = &rgb.bytes[size_t(y) * rgb.step + size_t(3 * x)];
      uint8_t* to =
          &picture.bytes[size_t(y) * picture.step + size_t(x * layout.bytes)];
      to[layout.red] = from[0];
      to[layout.green] = from[1];
      to[layout.blue] = from[2];
      if (layout.fourth >= 0) to[layout.fourth] = static_cast<uint8_t>(random());
    }
  return picture;
}

Picture RandomRgb(int width, int height, std::mt19937& random) {
  Picture picture = Blank(width, height, kRgb);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < 3 * width; ++x)
      picture.bytes[size_t(y) * picture.step + size_t(x)] =
          static_cast<uint8_t>(random());
  return picture;
}

// Every pixel of `picture` equals `rgb`'s, with 255 in a fourth byte, and
// the row padding is untouched.
void ExpectSamePixels(const Picture& rgb, const Picture& picture,
                      const std::string& where) {
  const PixelLayout& l = picture.layout;
  for (int y = 0; y < rgb.height; ++y) {
    const uint8_t* row = &picture.bytes[size_t(y) * picture.step];
    for (int x = 0; x < rgb.width; ++x) {
      const uint8_t* want = &rgb.bytes[size_t(y) * rgb.step + size_t(3 * x)];
      const uint8_t* got = row + size_t(x * l.bytes);
      ASSERT_TRUE(got[l.red] == want[0] && got[l.green] == want[1] &&
                  got[l.blue] == want[2] && (l.fourth < 0 || got[l.fourth] == 255))
          << where << " pixel " << x << "," << y;
    }
    for (size_t i = size_t(rgb.width * l.bytes); i < picture.step; ++i)
      ASSERT_EQ(row[i], 7) << where << " padding of row " << y;
  }
}

std::string Where(const PixelLayout& layout, const Setting& s, int width,
                  int height) {
  return "layout " + std::to_string(layout.bytes) + "/" +
         std::to_string(layout.red) + " setting " + std::to_string(int(s.matrix)) +
         std::to_string(int(s.range)) + " " + std::to_string(width) + "x" +
         std::to_string(height);
}

TEST(ColourLayouts, PlanarFramesAndPixelsAreTheSameInEveryLayout) {
  std::mt19937 random(17);
  for (const int width : kWidths)
    for (const int height : kHeights) {
      const Picture rgb = RandomRgb(width, height, random);
      Yuv420 planes = Yuv420::Blank(width, height);
      for (uint8_t& byte : planes.bytes) byte = static_cast<uint8_t>(random());
      for (const Setting& s : kSettings) {
        const Yuv420 wanted = ToYuv420(rgb.rows(), s.matrix, s.range);
        Picture back = Blank(width, height, kRgb);
        FromPlanar(PlanarRecord(planes), back.mutableRows(), s.matrix, s.range);
        for (const PixelLayout& layout : kLayouts) {
          const std::string where = Where(layout, s, width, height);
          const Picture picture = InLayout(rgb, layout, random);
          ASSERT_EQ(ToYuv420(picture.rows(), s.matrix, s.range).bytes, wanted.bytes)
              << where;
          Picture drawn = Blank(width, height, layout);
          FromPlanar(PlanarRecord(planes), drawn.mutableRows(), s.matrix, s.range);
          ExpectSamePixels(back, drawn, where);
        }
      }
    }
}

TEST(ColourLayouts, PackedRowsAreTheSameInEveryLayout) {
  std::mt19937 random(23);
  for (const int width : kWidths)
    for (const int height : kHeights) {
      const Picture rgb = RandomRgb(width, height, random);
      std::vector<uint8_t> wanted(PackedRowBytes(width) * size_t(height));
      ToPacked(rgb.rows(), wanted.data(), PackedRowBytes(width));
      std::vector<uint8_t> drawn(wanted.size());
      for (uint8_t& byte : drawn) byte = static_cast<uint8_t>(random());
      Picture back = Blank(width, height, kRgb);
      FromPacked(drawn.data(), PackedRowBytes(width), back.mutableRows());
      for (const PixelLayout& layout : kLayouts) {
        const std::string where = Where(layout, kSettings[0], width, height);
        const Picture picture = InLayout(rgb, layout, random);
        std::vector<uint8_t> packed(wanted.size(), 9);
        ToPacked(picture.rows(), packed.data(), PackedRowBytes(width));
        ASSERT_EQ(packed, wanted) << where;
        Picture unpacked = Blank(width, height, layout);
        FromPacked(drawn.data(), PackedRowBytes(width), unpacked.mutableRows());
        ExpectSamePixels(back, unpacked, where);
      }
    }
}

// Bands of rows, in any split, give the whole picture's bytes, in the
// layouts the vector rows take.
TEST(ColourLayouts, BandsMakeTheWhole) {
  std::mt19937 random(29);
  const Picture rgb = RandomRgb(67, 9, random);
  for (const PixelLayout& layout : {kRgba, kBgra}) {
    Picture picture = InLayout(rgb, layout, random);
    const Yuv420 whole =
        ToYuv420(picture.rows(), ColourMatrix::kBt709, ColourRange::kLimited);
    Yuv420 banded = Yuv420::Blank(67, 9);
    for (const auto& [first, end] : {std::pair{0, 1}, {1, 3}, {3, 5}})
      ToPlanarBand(picture.rows(), PlanarRecord(banded), ColourMatrix::kBt709,
                   ColourRange::kLimited, first, end);
    EXPECT_EQ(banded.bytes, whole.bytes);

    Picture drawn = Blank(67, 9, layout), bandedPixels = Blank(67, 9, layout);
    FromPlanar(PlanarRecord(whole), drawn.mutableRows(), ColourMatrix::kBt709,
               ColourRange::kLimited);
    for (const auto& [first, end] : {std::pair{0, 3}, {3, 4}, {4, 9}})
      FromPlanarBand(PlanarRecord(whole), bandedPixels.mutableRows(),
                     ColourMatrix::kBt709, ColourRange::kLimited, first, end);
    EXPECT_EQ(bandedPixels.bytes, drawn.bytes);
  }
}

}  // namespace
}  // namespace erasefx::hosting
