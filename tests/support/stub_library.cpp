// A transition library with one renderer per record: "Planar only" lacks
// the packed renderer and "Packed only" the planar one, so a host's refusal
// of a renderer a record does not have can be tried. Both draw the "to"
// picture.
#include <cstring>

#include "interface/image_proc.h"
#include "plugin/exports.h"

namespace {

using erasefx::TransInfo;

void DrawToPlanar(YuvFrame* out, const YuvFrame*, const YuvFrame* to,
                  const TransParams*) {
  const int chromaRows = (out->height + 1) / 2;
  const int chromaWidth = (out->width + 1) / 2;
  for (int row = 0; row < out->height; ++row)
    std::memcpy(out->planeY + row * out->strideY, to->planeY + row * out->strideY,
                size_t(out->width));
  for (int row = 0; row < chromaRows; ++row) {
    std::memcpy(out->planeU + row * out->strideU, to->planeU + row * out->strideU,
                size_t(chromaWidth));
    std::memcpy(out->planeV + row * out->strideV, to->planeV + row * out->strideV,
                size_t(chromaWidth));
  }
}

void DrawToPacked(ImageHandle out, ImageHandle, ImageHandle to, const TransParams*) {
  for (int row = 0; row < ImageGetHeight(out); ++row)
    std::memcpy(ImageGetBits(out) + row * ImageGetStride(out),
                ImageGetBits(to) + row * ImageGetStride(to),
                size_t(ImageGetWidth(out)) * 4);
}

constexpr TransInfo Record(const char16_t (&name)[12], YuvRenderFn planar,
                           RgbRenderFn packed, const char16_t (&guid)[37]) {
  TransInfo record{};
  record.kind = erasefx::kTransitionKind;
  for (int i = 0; i < 12; ++i) record.name[i] = name[i];
  record.yuvEntry = planar;
  record.rgbEntry = packed;
  for (int i = 0; i < 37; ++i) record.guid[i] = guid[i];
  return record;
}

const TransInfo kRecords[] = {
    Record(u"Planar only", DrawToPlanar, nullptr,
           u"00000000-0000-4000-8000-000000000001"),
    Record(u"Packed only", nullptr, DrawToPacked,
           u"00000000-0000-4000-8000-000000000002"),
};

}  // namespace

extern "C" {

const char* GetTransType() { return "erase type"; }

int32_t GetTransCount() { return int32_t(sizeof kRecords / sizeof kRecords[0]); }

const TransInfo* GetTransInfo(int32_t index) {
  return index >= 0 && index < GetTransCount() ? &kRecords[index] : nullptr;
}

}  // extern "C"
