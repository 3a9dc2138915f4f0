#include "wasm/picture.h"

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

hosting::PixelRows Rows(const uint8_t* rgba, int32_t width, int32_t height) {
  return hosting::PixelRows{rgba, hosting::PackedRowBytes(width), width, height,
                            hosting::kRgba};
}

hosting::MutablePixelRows Rows(uint8_t* rgba, int32_t width, int32_t height) {
  return hosting::MutablePixelRows{rgba, hosting::PackedRowBytes(width), width,
                                   height, hosting::kRgba};
}

// The three frames of a call in the renderer's layout ("from", "to", then
// "out"), one after the other in `work` (WorkBytes), which the caller keeps
// between calls: no memory is taken or cleared here. The conversions write
// every byte of "from" and "to", and every renderer draws its whole output.
void DrawPlanar(const TransInfo& record, uint8_t* out, const uint8_t* from,
                const uint8_t* to, int32_t width, int32_t height,
                const TransParams& params, uint8_t* work) {
  const size_t frameBytes = hosting::Yuv420::ByteCount(width, height);
  const int32_t chromaWidth = (width + 1) / 2;
  const size_t lumaBytes = size_t(width) * size_t(height);
  const size_t chromaBytes = size_t(chromaWidth) * size_t((height + 1) / 2);
  YuvFrame frames[3];
  for (int f = 0; f < 3; ++f) {
    uint8_t* y = work + f * frameBytes;
    frames[f] =
        hosting::PlanarRecord(y, y + lumaBytes, y + lumaBytes + chromaBytes, width,
                              height, width, chromaWidth, chromaWidth);
  }
  hosting::ToPlanar(Rows(from, width, height), frames[0], ColourMatrix::kBt601,
                    ColourRange::kLimited);
  hosting::ToPlanar(Rows(to, width, height), frames[1], ColourMatrix::kBt601,
                    ColourRange::kLimited);
  record.yuvEntry(&frames[2], &frames[0], &frames[1], &params);
  hosting::FromPlanar(frames[2], Rows(out, width, height), ColourMatrix::kBt601,
                      ColourRange::kLimited);
}

void DrawPacked(const TransInfo& record, uint8_t* out, const uint8_t* from,
                const uint8_t* to, int32_t width, int32_t height,
                const TransParams& params, uint8_t* work) {
  const size_t rowBytes = hosting::PackedRowBytes(width);
  const size_t frameBytes = rowBytes * static_cast<size_t>(height);
  uint8_t* fromBits = work;
  uint8_t* toBits = work + frameBytes;
  uint8_t* outBits = work + 2 * frameBytes;
  hosting::ToPacked(Rows(from, width, height), fromBits, rowBytes);
  hosting::ToPacked(Rows(to, width, height), toBits, rowBytes);
  ImageHandle outImage = ImageWrap(width, height, outBits, 0);
  ImageHandle fromImage = ImageWrap(width, height, fromBits, 0);
  ImageHandle toImage = ImageWrap(width, height, toBits, 0);
  record.rgbEntry(outImage, fromImage, toImage, &params);
  ImageFree(outImage);
  ImageFree(fromImage);
  ImageFree(toImage);
  hosting::FromPacked(outBits, rowBytes, Rows(out, width, height));
}

std::string Identifier(const TransInfo& record) {
  std::string identifier;
  for (const char16_t* unit = record.guid; *unit != 0; ++unit)
    identifier.push_back(static_cast<char>(*unit));  // hexadecimal and "-"
  return identifier;
}

}  // namespace

size_t WorkBytes(bool planar, int32_t width, int32_t height) {
  return 3 * (planar ? hosting::Yuv420::ByteCount(width, height)
                     : hosting::PackedRowBytes(width) * size_t(height));
}

void RenderRgba(const TransInfo& record, bool planar, uint8_t* out,
                const uint8_t* from, const uint8_t* to, int32_t width,
                int32_t height, double position, double duration, uint8_t* work) {
  TransParams params{};
  params.duration = duration;
  params.position = position;
  // The module has the plug-in's generator at hand and one thread: its
  // parallel loops run on it, so only the state needs setting.
  hosting::DrawingMeans means;
  means.randomState = &RuntimeRandState;
  means.setRandomState = &SetRuntimeRandState;
  const hosting::RenderFormat format =
      planar ? hosting::RenderFormat::kPlanar : hosting::RenderFormat::kPacked;
  hosting::DrawByRule(
      hosting::ReproducibleDrawing(Identifier(record), format),
      [&] {
        if (planar) DrawPlanar(record, out, from, to, width, height, params, work);
        else DrawPacked(record, out, from, to, width, height, params, work);
      },
      means);
}

}  // namespace erasefx::wasm
