// Our image library: what the four imported functions report for created,
// wrapped and missing images.
#include <gtest/gtest.h>

#include <vector>

#include "tarn_image.h"

namespace {

TEST(ImageLibrary, CreatedImageIsZeroedAndReportsItsSize) {
  ImageHandle image = ImageCreate(3, 2);
  // Stops here on null, since the loop below reads through the bits pointer.
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(ImageGetWidth(image), 3);
  EXPECT_EQ(ImageGetHeight(image), 2);
  // 3 pixels of 4 bytes make a row of 12, and 2 rows make the 24 bytes checked below.
  EXPECT_EQ(ImageGetStride(image), 12);
  const uint8_t* bits = ImageGetBits(image);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(bits[i], 0);
  ImageFree(image);
}

TEST(ImageLibrary, WrappedMemoryStaysTheCallersAndStrideCanBeSet) {
  std::vector<uint8_t> pixels(4 * 5 * 4, 9);
  // A stride of 0 asks for tight rows: 5 pixels x 4 bytes = 20.
  ImageHandle image = ImageWrap(5, 4, pixels.data(), 0);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(ImageGetBits(image), pixels.data());
  EXPECT_EQ(ImageGetStride(image), 20);
  ImageSetStride(image, 32);
  EXPECT_EQ(ImageGetStride(image), 32);
  ImageFree(image);
  // Freeing the handle must leave the vector's memory alone, still readable and holding its 9.
  EXPECT_EQ(pixels[0], 9);
}

TEST(ImageLibrary, RefusesImpossibleSizesAndToleratesNull) {
  EXPECT_EQ(ImageCreate(-1, 4), nullptr);
  EXPECT_EQ(ImageCreate(4, -1), nullptr);
  // A row this wide would take 8589934588 bytes, past a 32-bit int.
  EXPECT_EQ(ImageCreate(INT32_MAX, 2), nullptr);
  EXPECT_EQ(ImageWrap(2, 2, nullptr, -4), nullptr);
  EXPECT_EQ(ImageGetWidth(nullptr), 0);
  EXPECT_EQ(ImageGetHeight(nullptr), 0);
  EXPECT_EQ(ImageGetStride(nullptr), 0);
  EXPECT_EQ(ImageGetBits(nullptr), nullptr);
  // Passes by returning without a crash.
  ImageFree(nullptr);
}

}  // namespace
