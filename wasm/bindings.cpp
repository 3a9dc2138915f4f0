// What the JavaScript package calls: the table's text, the two renderers of
// a record on frames the package has placed in the module's memory, the
// command's form on RGBA pictures, its easing curves, and the state of the
// module's pseudo-random generator. Every argument has been checked by the
// package before it gets here.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "frame/random.h"
#include "host_layer/catalogue.h"
#include "host_layer/colour.h"
#include "host_layer/timing.h"
#include "plugin/exports.h"
#include "tarn_image.h"
#include "wasm/picture.h"

using erasefx::TransInfo;

namespace {

const TransInfo& Record(int32_t index) { return *GetTransInfo(index); }

std::u16string Utf16(const char16_t* text) { return std::u16string(text); }

}  // namespace

extern "C" {

// The record's name and identifier, UTF-16 and NUL-terminated, in place.
const char16_t* erasefx_name(int32_t index) { return Record(index).name; }
const char16_t* erasefx_identifier(int32_t index) { return Record(index).guid; }

// A sentence on the transition (UTF-8), or "" for one without notes.
const char* erasefx_description(int32_t index) {
  const std::u16string guid = Utf16(Record(index).guid);
  const std::string identifier(guid.begin(), guid.end());  // hexadecimal and "-"
  const erasefx::hosting::TransitionNotes* notes =
      erasefx::hosting::FindNotes(identifier);
  return notes != nullptr ? notes->description : "";
}

// The packed renderer on three images of width x height pixels, `stride`
// bytes per row as the host's images report it.
void erasefx_render_packed(int32_t index, uint8_t* out, uint8_t* from, uint8_t* to,
                           int32_t width, int32_t height, int32_t stride,
                           double duration, double position) {
  TransParams params{};
  params.duration = duration;
  params.position = position;
  ImageHandle outImage = ImageWrap(width, height, out, stride);
  ImageHandle fromImage = ImageWrap(width, height, from, stride);
  ImageHandle toImage = ImageWrap(width, height, to, stride);
  Record(index).rgbEntry(outImage, fromImage, toImage, &params);
  ImageFree(outImage);
  ImageFree(fromImage);
  ImageFree(toImage);
}

// The planar renderer. `planes` holds nine plane pointers: Y, U, V of the
// output, then of "from", then of "to"; all three frames share the geometry
// and strides.
void erasefx_render_planar(int32_t index, uint8_t* const* planes, int32_t width,
                           int32_t height, int32_t strideY, int32_t strideU,
                           int32_t strideV, double duration, double position) {
  YuvFrame frames[3];
  for (int32_t f = 0; f < 3; ++f)
    frames[f] = erasefx::hosting::PlanarRecord(planes[3 * f], planes[3 * f + 1],
                                               planes[3 * f + 2], width, height,
                                               strideY, strideU, strideV);
  TransParams params{};
  params.duration = duration;
  params.position = position;
  Record(index).yuvEntry(&frames[0], &frames[1], &frames[2], &params);
}

// The command's frame of two RGBA pictures at the eased `position` of
// `duration`, planar (non-zero) or packed, by the host layer's drawing rule,
// in `work`'s erasefx_rgba_work_bytes bytes, in three steps
// (wasm/picture.h): the pictures' bands of erasefx_rgba_band_rows rows in,
// the frame drawn, its bands out.
int32_t erasefx_rgba_band_rows(int32_t width) {
  return erasefx::wasm::BandRows(width);
}

void erasefx_rgba_pictures_in(int32_t planar, const uint8_t* fromRows,
                              const uint8_t* toRows, int32_t width, int32_t height,
                              int32_t firstRow, int32_t endRow, uint8_t* work) {
  erasefx::wasm::PicturesIn(planar != 0, fromRows, toRows, width, height, firstRow,
                            endRow, work);
}

void erasefx_rgba_draw(int32_t index, int32_t planar, int32_t width, int32_t height,
                       double position, double duration, uint8_t* work) {
  erasefx::wasm::DrawFrame(Record(index), planar != 0, width, height, position,
                           duration, work);
}

void erasefx_rgba_picture_out(int32_t planar, uint8_t* outRows, int32_t width,
                              int32_t height, int32_t firstRow, int32_t endRow,
                              const uint8_t* work) {
  erasefx::wasm::PictureOut(planar != 0, outRows, width, height, firstRow, endRow,
                            work);
}

// The memory the three steps work in (a double: it may pass 2^31).
double erasefx_rgba_work_bytes(int32_t planar, int32_t width, int32_t height) {
  return static_cast<double>(erasefx::wasm::WorkBytes(planar != 0, width, height));
}

// The command's easing curves by index, in the order of their names.
int32_t erasefx_ease_count() {
  return static_cast<int32_t>(erasefx::hosting::EaseNames().size());
}

const char* erasefx_ease_name(int32_t ease) {
  static const std::vector<std::string> names = erasefx::hosting::EaseNames();
  return names[static_cast<size_t>(ease)].c_str();
}

// The renderer's position of the fraction t (0 to 1) under curve `ease`, as
// `erasefx render --at t` computes it for its duration of 1.
double erasefx_eased_position(int32_t ease, double t) {
  const erasefx::hosting::Ease curve =
      erasefx::hosting::ParseEase(erasefx_ease_name(ease));
  return erasefx::hosting::EaseFraction(curve, t);
}

// The generator's state: the module has one thread, and so one state, which
// starts where a new native thread's does.
uint32_t erasefx_random_state() { return erasefx::RuntimeRandState(); }
void erasefx_set_random_state(uint32_t state) {
  erasefx::SetRuntimeRandState(state);
}

// An RGBA picture in the command's YUV 4:2:0 (its colour conversion): the
// Y plane, then U, then V, with no gaps, into `out`.
void erasefx_rgba_to_yuv(const uint8_t* rgba, int32_t width, int32_t height,
                         uint8_t* out) {
  const erasefx::hosting::PixelRows picture{rgba,
                                            erasefx::hosting::PackedRowBytes(width),
                                            width, height, erasefx::hosting::kRgba};
  const int32_t chromaWidth = (width + 1) / 2;
  uint8_t* u = out + size_t(width) * size_t(height);
  uint8_t* v = u + size_t(chromaWidth) * size_t((height + 1) / 2);
  erasefx::hosting::ToPlanar(picture,
                             erasefx::hosting::PlanarRecord(out, u, v, width, height,
                                                            width, chromaWidth,
                                                            chromaWidth),
                             erasefx::hosting::ColourMatrix::kBt601,
                             erasefx::hosting::ColourRange::kLimited);
}

}  // extern "C"
