#include "wasm/picture.h"

#include <string>
#include <vector>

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

void DrawPlanar(const TransInfo& record, uint8_t* out, const uint8_t* from,
                const uint8_t* to, int32_t width, int32_t height,
                const TransParams& params) {
  const hosting::Yuv420 fromYuv =
      hosting::ToYuv420(Rows(from, width, height), ColourMatrix::kBt601,
                        ColourRange::kLimited);
  const hosting::Yuv420 toYuv =
      hosting::ToYuv420(Rows(to, width, height), ColourMatrix::kBt601,
                        ColourRange::kLimited);
  hosting::Yuv420 outYuv = hosting::Yuv420::Blank(width, height);
  YuvFrame outFrame = hosting::PlanarRecord(outYuv);
  const YuvFrame fromFrame = hosting::PlanarRecord(fromYuv);
  const YuvFrame toFrame = hosting::PlanarRecord(toYuv);
  record.yuvEntry(&outFrame, &fromFrame, &toFrame, &params);
  hosting::FromPlanar(outFrame, Rows(out, width, height), ColourMatrix::kBt601,
                      ColourRange::kLimited);
}

void DrawPacked(const TransInfo& record, uint8_t* out, const uint8_t* from,
                const uint8_t* to, int32_t width, int32_t height,
                const TransParams& params) {
  const size_t rowBytes = hosting::PackedRowBytes(width);
  std::vector<uint8_t> fromBits(rowBytes * static_cast<size_t>(height));
  std::vector<uint8_t> toBits(fromBits.size()), outBits(fromBits.size(), 0);
  hosting::ToPacked(Rows(from, width, height), fromBits.data(), rowBytes);
  hosting::ToPacked(Rows(to, width, height), toBits.data(), rowBytes);
  ImageHandle outImage = ImageWrap(width, height, outBits.data(), 0);
  ImageHandle fromImage = ImageWrap(width, height, fromBits.data(), 0);
  ImageHandle toImage = ImageWrap(width, height, toBits.data(), 0);
  record.rgbEntry(outImage, fromImage, toImage, &params);
  ImageFree(outImage);
  ImageFree(fromImage);
  ImageFree(toImage);
  hosting::FromPacked(outBits.data(), rowBytes, Rows(out, width, height));
}

std::string Identifier(const TransInfo& record) {
  std::string identifier;
  for (const char16_t* unit = record.guid; *unit != 0; ++unit)
    identifier.push_back(static_cast<char>(*unit));  // hexadecimal and "-"
  return identifier;
}

}  // namespace

void RenderRgba(const TransInfo& record, bool planar, uint8_t* out,
                const uint8_t* from, const uint8_t* to, int32_t width,
                int32_t height, double position, double duration) {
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
        if (planar) DrawPlanar(record, out, from, to, width, height, params);
        else DrawPacked(record, out, from, to, width, height, params);
      },
      means);
}

}  // namespace erasefx::wasm
