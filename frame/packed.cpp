/*
 * Checks the three packed images of a call and gathers their pixel pointers and one shared
 * geometry into a PackedImages record. OpenPacked takes the size from the output image and hands
 * it to OpenPackedBits, which makes the checks and fills the record. ClearPacked relies on a
 * record filled that way.
 */
#include "frame/packed.h"

#include <cstring>

#include "frame/host_log.h"
#include "frame/planar.h"
#include "interface/image_proc.h"

namespace erasefx {

namespace {

constexpr const char16_t* kSmallInputFormat =
    u"%ls input image smaller than output,output:[%d, %d],input1:[%d, %d],"
    u"input2:[%d, %d]  [%ls, %d]";

struct ImageSize {
  int32_t width;
  int32_t height;

  static ImageSize Of(ImageHandle image) {
    const int32_t width = ImageGetWidth(image);
    return ImageSize{width, ImageGetHeight(image)};
  }
  // Widened before multiplying, so 65536 x 65536 gives 4294967296 rather than wrapping in 32 bits.
  // A side of zero or less counts as no pixels, so two negative sides cannot multiply to a
  // positive count.
  int64_t Pixels() const {
    return width > 0 && height > 0 ? static_cast<int64_t>(width) * height : 0;
  }
};

// The renderers address "from" and "to" with the output's rows of 4 x width
// bytes, so each must hold at least the output's pixel count; a different
// shape of that many pixels is read as the output's.
bool InputsHoldOutput(const char16_t* renderer, ImageSize out, ImageHandle from,
                      ImageHandle to) {
  const ImageSize fromSize = ImageSize::Of(from), toSize = ImageSize::Of(to);
  // Only the counts are compared: a 480 x 640 input has the 307200 pixels of a 640 x 480 output
  // and passes.
  if (fromSize.Pixels() >= out.Pixels() && toSize.Pixels() >= out.Pixels()) {
    return true;
  }
  // LogToHost appends the place's file and line, which fill the format's last %ls and %d.
  LogToHost(kRefusalLogLevel, SourcePlace{SourceBaseName(u"" __FILE__), __LINE__},
            kSmallInputFormat, renderer, out.width, out.height, fromSize.width,
            fromSize.height, toSize.width, toSize.height);
  return false;
}

}  // namespace

bool PackedSizeUsable(int32_t width, int32_t height) {
  return width > 0 && height > 0 && width <= kMaxDimension &&
         height <= kMaxDimension;
}

bool OpenPackedBits(const char16_t* renderer, int32_t width, int32_t height,
                    ImageHandle out, ImageHandle from, ImageHandle to,
                    const TransParams* params, PackedImages* images) {
  if (params == nullptr) return false;
  if (!PackedSizeUsable(width, height)) return false;
  uint8_t* outBits = ImageGetBits(out);
  const uint8_t* fromBits = ImageGetBits(from);
  const uint8_t* toBits = ImageGetBits(to);
  if (outBits == nullptr || fromBits == nullptr || toBits == nullptr) {
    return false;
  }
  if (!InputsHoldOutput(renderer, ImageSize{width, height}, from, to)) return false;
  // Written only after the last check, so a refused call leaves the caller's record untouched.
  images->width = width;
  images->height = height;
  images->rowSize = PackedRowSize(width);
  images->out = outBits;
  images->from = fromBits;
  images->to = toBits;
  return true;
}

bool OpenPacked(const char16_t* renderer, ImageHandle out, ImageHandle from,
                ImageHandle to, const TransParams* params, PackedImages* images) {
  const int32_t width = ImageGetWidth(out);
  const int32_t height = ImageGetHeight(out);
  return OpenPackedBits(renderer, width, height, out, from, to, params, images);
}

void ClearPacked(const PackedImages& images) {
  std::memset(images.out, 0, images.ImageBytes());
}

}  // namespace erasefx
