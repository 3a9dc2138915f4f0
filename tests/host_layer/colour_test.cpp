// The host layer's picture conversions: the one chroma rule in every matrix
// and range, odd sizes, agreement with the common I420 codec where the two
// rules meet, and the packed rows with their row flip and fourth byte.
#include "host_layer/colour.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include <opencv2/imgproc.hpp>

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

// An RGB picture from its pixels, row by row.
struct Rgb {
  int width, height;
  std::vector<uint8_t> bytes;
  PixelRows rows() const {
    return {bytes.data(), size_t(3 * width), width, height, kRgb};
  }
};

Rgb Uniform(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  Rgb picture{width, height, {}};
  for (int i = 0; i < width * height; ++i)
    picture.bytes.insert(picture.bytes.end(), {r, g, b});
  return picture;
}

Rgb RandomRgb(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  Rgb picture{width, height, std::vector<uint8_t>(size_t(3 * width * height))};
  for (uint8_t& byte : picture.bytes) byte = static_cast<uint8_t>(random());
  return picture;
}

// The sharpest block there is: red, green / blue, white. Top-left sampling
// would give red's chroma (U 90, V 240 in BT.601 limited range).
TEST(PlanarConversion, ChromaIsTheBlocksAverageNotItsTopLeftPixel) {
  const Rgb block{2, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}};
  const Yuv420 yuv =
      ToYuv420(block.rows(), ColourMatrix::kBt601, ColourRange::kLimited);
  EXPECT_EQ(std::vector<uint8_t>(yuv.bytes.begin(), yuv.bytes.end()),
            (std::vector<uint8_t>{82, 145, 41, 235, 128, 128}));
}

// In every matrix and range, a block's chroma is that of a block filled
// with its average colour (each channel's sum is a multiple of 4 here).
TEST(PlanarConversion, EverySettingTakesChromaFromTheAverageColour) {
  const Rgb block{2, 2, {40, 0, 200, 0, 80, 0, 0, 0, 0, 120, 0, 0}};
  const Rgb average = Uniform(2, 2, 40, 20, 50);
  for (const Setting& s : kSettings) {
    const Yuv420 mixed = ToYuv420(block.rows(), s.matrix, s.range);
    const Yuv420 flat = ToYuv420(average.rows(), s.matrix, s.range);
    EXPECT_EQ(mixed.u()[0], flat.u()[0]) << int(s.matrix) << int(s.range);
    EXPECT_EQ(mixed.v()[0], flat.v()[0]) << int(s.matrix) << int(s.range);
  }
}

// An odd width or height converts as the picture with its last column and
// row repeated, cropped: the same chroma planes, the luma of its own pixels.
TEST(PlanarConversion, OddSizesRepeatTheLastColumnAndRow) {
  const Rgb odd = RandomRgb(5, 3, 7);
  Rgb even{6, 4, {}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      const uint8_t* pixel =
          &odd.bytes[size_t(3 * (std::min(y, 2) * 5 + std::min(x, 4)))];
      even.bytes.insert(even.bytes.end(), pixel, pixel + 3);
    }
  for (const Setting& s : kSettings) {
    const Yuv420 a = ToYuv420(odd.rows(), s.matrix, s.range);
    const Yuv420 b = ToYuv420(even.rows(), s.matrix, s.range);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) ASSERT_EQ(a.y()[y * 5 + x], b.y()[y * 6 + x]);
    EXPECT_TRUE(std::equal(a.u(), a.u() + 2 * a.chromaBytes(), b.u()));
  }
}

// The byte order of the pixels changes nothing but where the bytes are read
// and written; a fourth byte comes back as 255.
TEST(PlanarConversion, EveryLayoutGivesTheSameFrameAndOpaquePixels) {
  const Rgb rgb = RandomRgb(7, 5, 3);
  std::vector<uint8_t> bgra;
  for (size_t i = 0; i < rgb.bytes.size(); i += 3)
    bgra.insert(bgra.end(), {rgb.bytes[i + 2], rgb.bytes[i + 1], rgb.bytes[i], 0});
  const Yuv420 a = ToYuv420(rgb.rows(), ColourMatrix::kBt601, ColourRange::kLimited);
  const Yuv420 b = ToYuv420(PixelRows{bgra.data(), 28, 7, 5, kBgra},
                            ColourMatrix::kBt601, ColourRange::kLimited);
  EXPECT_EQ(a.bytes, b.bytes);
  std::vector<uint8_t> back(bgra.size(), 0), backRgb(rgb.bytes.size());
  FromPlanar(PlanarRecord(a), MutablePixelRows{back.data(), 28, 7, 5, kBgra},
             ColourMatrix::kBt601, ColourRange::kLimited);
  FromPlanar(PlanarRecord(a), MutablePixelRows{backRgb.data(), 21, 7, 5, kRgb},
             ColourMatrix::kBt601, ColourRange::kLimited);
  for (size_t p = 0; p < 35; ++p) {
    EXPECT_EQ(back[4 * p + 3], 255);
    EXPECT_EQ(back[4 * p], backRgb[3 * p + 2]);
    EXPECT_EQ(back[4 * p + 2], backRgb[3 * p]);
  }
}

// Where the two rules meet, BT.601 limited range is the common I420 codec's:
// the same luma codes, and the same pixels back from any frame.
TEST(PlanarConversion, Bt601LimitedMeetsTheCommonI420Codec) {
  const Rgb rgb = RandomRgb(32, 18, 11);
  const cv::Mat picture(18, 32, CV_8UC3, const_cast<uint8_t*>(rgb.bytes.data()));
  cv::Mat i420;
  cv::cvtColor(picture, i420, cv::COLOR_RGB2YUV_I420);
  const Yuv420 ours =
      ToYuv420(rgb.rows(), ColourMatrix::kBt601, ColourRange::kLimited);
  EXPECT_TRUE(std::equal(ours.y(), ours.y() + ours.lumaBytes(), i420.ptr()));

  std::mt19937 random(5);
  for (uint8_t& byte : cv::Mat_<uint8_t>(i420))
    byte = static_cast<uint8_t>(random());
  Yuv420 frame = Yuv420::Blank(32, 18);
  std::copy(i420.datastart, i420.dataend, frame.bytes.begin());
  cv::Mat theirs;
  cv::cvtColor(i420, theirs, cv::COLOR_YUV2RGB_I420);
  std::vector<uint8_t> back(rgb.bytes.size());
  FromPlanar(PlanarRecord(frame), MutablePixelRows{back.data(), 96, 32, 18, kRgb},
             ColourMatrix::kBt601, ColourRange::kLimited);
  EXPECT_TRUE(std::equal(back.begin(), back.end(), theirs.ptr()));
}

// Bands of rows, in any split, give the whole picture's bytes.
TEST(PlanarConversion, BandsMakeTheWhole) {
  const Rgb rgb = RandomRgb(9, 7, 13);
  const Yuv420 whole =
      ToYuv420(rgb.rows(), ColourMatrix::kBt709, ColourRange::kFull);
  Yuv420 banded = Yuv420::Blank(9, 7);
  for (int band = 0; band < 4; ++band)
    ToPlanarBand(rgb.rows(), PlanarRecord(banded), ColourMatrix::kBt709,
                 ColourRange::kFull, band, band + 1);
  EXPECT_EQ(whole.bytes, banded.bytes);
}

// Packed rows: bottom row first, B, G, R, 255 going in whatever the
// picture's fourth byte; upright with alpha 255 coming out whatever the
// renderer left in the fourth byte.
TEST(PackedRows, FlipRowsSwapToBgrAndMakeTheFourthByte255) {
  const std::vector<uint8_t> rgba{1, 2, 3,  0,  4,  5,  6,  7,  // top row
                                  8, 9, 10, 11, 12, 13, 14, 15};
  std::vector<uint8_t> packed(16, 99);
  ToPacked(PixelRows{rgba.data(), 8, 2, 2, kRgba}, packed.data(), PackedRowBytes(2));
  EXPECT_EQ(packed, (std::vector<uint8_t>{10, 9, 8, 255, 14, 13, 12, 255,  // bottom
                                          3, 2, 1, 255, 6, 5, 4, 255}));
  for (size_t i = 3; i < packed.size(); i += 4)
    packed[i] = 0;  // as DoorWay leaves it
  std::vector<uint8_t> back(16, 99);
  FromPacked(packed.data(), PackedRowBytes(2),
             MutablePixelRows{back.data(), 8, 2, 2, kRgba});
  EXPECT_EQ(back, (std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 255,  //
                                        8, 9, 10, 255, 12, 13, 14, 255}));
  std::vector<uint8_t> rgb(6 * 2);
  FromPacked(packed.data(), PackedRowBytes(2),
             MutablePixelRows{rgb.data(), 6, 2, 2, kRgb});
  EXPECT_EQ(rgb, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 8, 9, 10, 12, 13, 14}));
}

TEST(PackedRows, MakeOpaqueTouchesOnlyTheFourthByte) {
  std::vector<uint8_t> bgra{1, 2, 3, 4, 5, 6,
                            7, 8, 0, 0, 0, 0};  // 1 x 2, 4 bytes spare
  MakeOpaque(MutablePixelRows{bgra.data(), 8, 1, 2, kBgra});
  EXPECT_EQ(bgra, (std::vector<uint8_t>{1, 2, 3, 255, 5, 6, 7, 8, 0, 0, 0, 255}));
}

}  // namespace
}  // namespace erasefx::hosting
