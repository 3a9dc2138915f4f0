// Addressing, refusal of unusable geometry and the clear values.
#include <gtest/gtest.h>

#include "frame/packed.h"
#include "frame/planar.h"
#include "tests/support/frames.h"

namespace erasefx {
namespace {

using testing::PackedBuffer;
using testing::PlanarBuffer;

// Drives OpenPlanar and OpenPacked, which check host pictures and fill the view that the row
// addressing and ClearPlanar or ClearPacked then use. A successful open is asserted first, because
// the view is read straight afterwards. Most calls pass one picture in all three roles, so a
// refusal comes from the single defect a case introduces. These parameters are shared by all calls
// except those that pass null to be refused.
const TransParams kParams = testing::MakeParams(0.5, 1.0);

TEST(PlanarFrames, ChromaCoversTwoByTwoBlocks) {
  PlanarBuffer frame(5, 3, 8, 4);
  PlanarFrames frames;
  ASSERT_TRUE(OpenPlanar(u"test", frame.frame(), frame.frame(), frame.frame(),
                         &kParams, &frames));
  // Odd sizes round up: 5 x 3 pixels need 3 x 2 chroma samples, so the last column and row still
  // have one.
  EXPECT_EQ(frames.chromaWidth, 3);
  EXPECT_EQ(frames.chromaHeight, 2);
  // Pixel (4, 2) is covered by chroma byte strideU * 1 + 2.
  EXPECT_EQ(frames.outU.Row(2 / 2) + 4 / 2, frame.frame()->planeU + 4 * 1 + 2);
  EXPECT_EQ(frames.outV.stride, 4);  // V is addressed with the U stride
}

TEST(PlanarFrames, UnusableGeometryIsRefused) {
  struct Case {
    int32_t width, height, strideY, strideU;
  };
  // Strides equal to the width are enough for luma, but 7 pixels need 4 chroma bytes, so a U
  // stride of 3 fails. The oversized case has the largest strides, leaving the width as the only
  // reason to refuse.
  for (const Case c : {Case{0, 4, 8, 4}, Case{4, 0, 8, 4}, Case{-4, 4, 8, 4},
                       Case{8, 4, 7, 4}, Case{8, 4, 8, 3}, Case{7, 4, 7, 3},
                       Case{kMaxDimension + 1, 1, INT32_MAX, INT32_MAX}}) {
    // The buffer behind the record is only 2 x 2, so the refusal has to come from the record's
    // fields, before any pixel is touched.
    PlanarBuffer frame(2, 2);
    YuvFrame record = *frame.frame();
    record.width = c.width;
    record.height = c.height;
    record.strideY = c.strideY;
    record.strideU = c.strideU;
    PlanarFrames frames;
    EXPECT_FALSE(OpenPlanar(u"test", &record, &record, &record, &kParams, &frames))
        << c.width << "x" << c.height << " strides " << c.strideY << "/"
        << c.strideU;
  }
  // A V stride of 5 would hold the 4 chroma samples, but V rows are stepped by the U stride of 6.
  PlanarBuffer shortV(8, 4, 8, 6, 5);
  PlanarFrames refused;
  EXPECT_FALSE(OpenPlanar(u"test", shortV.frame(), shortV.frame(), shortV.frame(),
                          &kParams, &refused))
      << "V stride below the U stride";
  PlanarBuffer frame(4, 4);
  YuvFrame noPlane = *frame.frame();
  noPlane.planeV = nullptr;
  PlanarFrames frames;
  EXPECT_FALSE(OpenPlanar(u"test", frame.frame(), &noPlane, frame.frame(), &kParams,
                          &frames));
  EXPECT_FALSE(
      OpenPlanar(u"test", frame.frame(), frame.frame(), nullptr, &kParams, &frames));
  EXPECT_FALSE(OpenPlanar(u"test", frame.frame(), frame.frame(), frame.frame(),
                          nullptr, &frames));
}

TEST(PlanarFrames, ClearWritesVideoBlackOverWholeRows) {
  PlanarBuffer frame(5, 3, 8, 4, 6);
  frame.Fill(1, 2, 3);
  PlanarFrames frames;
  ASSERT_TRUE(OpenPlanar(u"test", frame.frame(), frame.frame(), frame.frame(),
                         &kParams, &frames));
  ClearPlanar(frames);
  // x runs to the stride of 8, not the width of 5, so row padding must be cleared too.
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(frame.Y(x, y), 16);
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(frame.frame()->planeU[i], 128);
  // V is cleared with the U stride: 4 x 2 bytes, the rest of the plane stays.
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(frame.frame()->planeV[i], 128);
  for (int32_t i = 8; i < 12; ++i) EXPECT_EQ(frame.frame()->planeV[i], 3);
  EXPECT_TRUE(frame.GuardsIntact());
}

TEST(PackedImages, RowsAreBottomUp) {
  PackedBuffer image(3, 2);
  PackedImages images;
  ASSERT_TRUE(OpenPacked(u"test", image.handle(), image.handle(), image.handle(),
                         &kParams, &images));
  EXPECT_EQ(images.rowSize, 12u);
  // Picture row 0 is the last memory row: with two rows of 12 bytes it starts at byte 12.
  EXPECT_EQ(images.OutRow(images.MemoryRow(0)), image.bits() + 12);
  EXPECT_EQ(PackedRowSize(1920), 7680u);
}

TEST(PackedImages, UnusableImagesAreRefusedAndClearIsZero) {
  PackedImages images;
  PackedBuffer empty(0, 3);
  EXPECT_FALSE(OpenPacked(u"test", empty.handle(), empty.handle(), empty.handle(),
                          &kParams, &images));
  EXPECT_FALSE(OpenPacked(u"test", nullptr, nullptr, nullptr, &kParams, &images));
  PackedBuffer image(3, 2);
  EXPECT_FALSE(OpenPacked(u"test", image.handle(), nullptr, image.handle(), &kParams,
                          &images));
  EXPECT_FALSE(OpenPacked(u"test", image.handle(), image.handle(), image.handle(),
                          nullptr, &images));
  // A nonzero fill ensures that the zeros found below were written by the clear.
  image.Fill(9);
  ASSERT_TRUE(OpenPacked(u"test", image.handle(), image.handle(), image.handle(),
                         &kParams, &images));
  ClearPacked(images);
  for (uint8_t byte : image.Bytes()) EXPECT_EQ(byte, 0);
  EXPECT_TRUE(image.GuardsIntact());
}

}  // namespace
}  // namespace erasefx
