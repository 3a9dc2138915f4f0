// A frei0r mixer2 plugin that puts one transition of the erasefx table into a
// video editor. The same source is built once per record; ERASEFX_RECORD_INDEX
// is the only difference between the sixteen plugins.
//
// The adapter is a host like any other: it reads the record through
// GetTransInfo and calls the record's packed renderer. The plug-in and the
// host libraries are linked into the plugin itself, so the plugin needs no
// library beside it wherever it is copied.
//
// frei0r frames are upright RGBA, while the packed renderers expect B, G, R
// and a fourth byte, bottom row first, so the adapter hands them the host
// layer's packed pictures of its inputs (host_layer/colour.h) and brings the
// result back upright through it too: a transition looks the same here as
// through every other door's packed renderer. (The transitions that treat
// all rows alike skip the copies: their renderers treat the colour bytes
// alike as well, so both ways give the same picture.)
//
// The renderers' fourth byte is a fourth colour byte of the packed contract
// (Flash brightens it, DoorWay's reflection fades it, the packed clear value
// is 0 in all four bytes); frei0r's fourth byte is alpha. The mixed picture is
// opaque: every output pixel's alpha is 255, as the host layer writes it.
//
// Frames are drawn by the host layer's drawing rule (host_layer/drawing.h), so
// Wind and CrossZoom give the same frame for the same progress every time.
extern "C" {
#include <frei0r.h>
}

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "frame/random.h"
#include "host_layer/colour.h"
#include "host_layer/drawing.h"
#include "host_layer/opencv_workers.h"
#include "plugin/exports.h"
#include "tarn_image.h"
#include "transitions/traits.h"

#ifndef ERASEFX_RECORD_INDEX
#error "ERASEFX_RECORD_INDEX names the table record this plugin carries"
#endif

#define ERASEFX_FREI0R_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// progress 0..1 is handed to the renderer as position = progress over a
// duration of 1, as the erasefx command does for a single frame.
constexpr double kDuration = 1.0;
constexpr unsigned int kMaxSide = 1u << 20;

// The record this plugin carries, with the texts frei0r hands the editor.
struct LoadedRecord {
  const erasefx::TransInfo* record = nullptr;
  std::string name;         // the record's name, UTF-8
  std::string explanation;  // what the editor shows about the effect
};

std::string Utf8Name(const char16_t* name) {
  std::string text;
  for (; *name != 0; ++name)
    text.push_back(static_cast<char>(*name));  // names are ASCII
  return text;
}

LoadedRecord Load() {
  LoadedRecord loaded;
  const erasefx::TransInfo* record = GetTransInfo(ERASEFX_RECORD_INDEX);
  if (record == nullptr || record->rgbEntry == nullptr) return loaded;
  loaded.record = record;
  loaded.name = Utf8Name(record->name);
  loaded.explanation =
      "The \"" + loaded.name + "\" transition of the " + GetTransType() +
      " category, from the erasefx plug-in. Animate progress from 0 to 1.";
  return loaded;
}

const LoadedRecord& Record() {
  static const LoadedRecord loaded = Load();
  return loaded;
}

// The parameters, in frei0r's index order.
enum Param : int {
  kProgress = 0,
  kReverse = 1,
  kParamCount = 2,
};

struct ParamText {
  const char* name;
  int type;
  const char* explanation;
};

constexpr ParamText kParams[kParamCount] = {
    {"progress", F0R_PARAM_DOUBLE,
     "How far the transition has gone: 0 shows the first clip, 1 the second"},
    {"reverse", F0R_PARAM_BOOL,
     "Takes the second input as the clip that plays first: the picture goes "
     "from the second input to the first"},
};

// One editor instance: its frame size, its parameters and the three bottom-up
// images the renderer works on.
struct Instance {
  int32_t width = 0;
  int32_t height = 0;
  double params[kParamCount] = {0.0, 0.0};
  std::vector<uint8_t> from, to, out;
  ImageHandle fromImage = nullptr, toImage = nullptr, outImage = nullptr;

  ~Instance() {
    ImageFree(fromImage);
    ImageFree(toImage);
    ImageFree(outImage);
  }

  size_t RowBytes() const { return erasefx::hosting::PackedRowBytes(width); }
};

// frei0r doubles and booleans lie in [0, 1]; anything else (NaN too) is held
// to it.
double HeldValue(double value) {
  return value >= 0.0 ? (value <= 1.0 ? value : 1.0) : 0.0;
}

// What the renderer is handed for one frame: which input is "from", which is
// "to", and the position.
struct Mix {
  const uint32_t* from;
  const uint32_t* to;
  TransParams params;
};

// MLT hands a transition the frame of its a_track first. Kdenlive plants
// every same-track mix on the track's first playlist as a_track, while it
// alternates the clips between the two playlists: in every second mix the
// first input is the clip that plays next. Reverse names that case, as it
// does for MLT's own luma mix: the inputs are exchanged, so that the picture
// still goes from the clip that plays first to the one that plays next.
Mix Arrange(const Instance& self, const uint32_t* first, const uint32_t* second) {
  Mix mix{first, second, TransParams{}};
  if (self.params[kReverse] >= 0.5) std::swap(mix.from, mix.to);
  mix.params.duration = kDuration;
  mix.params.position = self.params[kProgress] * kDuration;
  return mix;
}

// Transitions whose packed renderer treats every row alike draw the same
// picture whichever way up the rows lie: their frames are handed over as the
// editor stores them, with no copies.
constexpr bool RowOrderIsIrrelevant(int32_t index) {
  return erasefx::kTransitionTraits[index].rowOrderFree;
}

// True when the two frames of `bytes` bytes share memory.
bool Overlap(const uint32_t* a, const uint32_t* b, size_t bytes) {
  const uintptr_t first = reinterpret_cast<uintptr_t>(a);
  const uintptr_t second = reinterpret_cast<uintptr_t>(b);
  return first < second + bytes && second < first + bytes;
}

// An input that is also the output (an editor that mixes in place) is read
// from a copy: the renderer would otherwise read pixels it has already drawn.
const uint32_t* ApartFrom(const uint32_t* input, const uint32_t* out,
                          std::vector<uint8_t>& copy) {
  if (!Overlap(input, out, copy.size())) return input;
  std::memcpy(copy.data(), input, copy.size());
  return reinterpret_cast<const uint32_t*>(copy.data());
}

// Renders straight on the editor's frames (see RowOrderIsIrrelevant).
void RenderInPlace(Instance& self, Mix mix, uint32_t* out) {
  mix.from = ApartFrom(mix.from, out, self.from);
  mix.to = ApartFrom(mix.to, out, self.to);
  auto wrap = [&](const uint32_t* frame) {
    // The renderer only reads its "from" and "to" images.
    return ImageWrap(self.width, self.height,
                     reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(frame)), 0);
  };
  ImageHandle fromImage = wrap(mix.from), toImage = wrap(mix.to),
              outImage = wrap(out);
  if (fromImage && toImage && outImage) {
    Record().record->rgbEntry(outImage, fromImage, toImage, &mix.params);
  }
  ImageFree(fromImage);
  ImageFree(toImage);
  ImageFree(outImage);
}

erasefx::hosting::PixelRows Upright(const Instance& self, const uint32_t* frame) {
  return erasefx::hosting::PixelRows{reinterpret_cast<const uint8_t*>(frame),
                                     self.RowBytes(), self.width, self.height,
                                     erasefx::hosting::kRgba};
}

erasefx::hosting::MutablePixelRows Upright(const Instance& self, uint32_t* frame) {
  return erasefx::hosting::MutablePixelRows{reinterpret_cast<uint8_t*>(frame),
                                            self.RowBytes(), self.width, self.height,
                                            erasefx::hosting::kRgba};
}

// Renders on the host layer's packed pictures of the editor's frames and
// brings the result back upright.
void RenderUpright(Instance& self, const Mix& mix, uint32_t* out) {
  erasefx::hosting::ToPacked(Upright(self, mix.from), self.from.data(),
                             self.RowBytes());
  erasefx::hosting::ToPacked(Upright(self, mix.to), self.to.data(), self.RowBytes());
  Record().record->rgbEntry(self.outImage, self.fromImage, self.toImage,
                            &mix.params);
  erasefx::hosting::FromPacked(self.out.data(), self.RowBytes(), Upright(self, out));
}

// The drawing rule's means here: the plug-in is linked in, so its generator
// is at hand, and its parallel loops run on OpenCV's workers.
erasefx::hosting::DrawingMeans Means() {
  erasefx::hosting::DrawingMeans means = erasefx::hosting::OpenCvDrawing();
  means.randomState = &erasefx::RuntimeRandState;
  means.setRandomState = &erasefx::SetRuntimeRandState;
  return means;
}

erasefx::hosting::DrawingRule Rule() {
  static const erasefx::hosting::DrawingRule rule = [] {
    const char16_t* guid = Record().record->guid;
    std::string identifier;
    for (; *guid != 0; ++guid) identifier.push_back(static_cast<char>(*guid));
    return erasefx::hosting::ReproducibleDrawing(
        identifier, erasefx::hosting::RenderFormat::kPacked);
  }();
  return rule;
}

}  // namespace

ERASEFX_FREI0R_EXPORT int f0r_init() { return Record().record != nullptr ? 1 : 0; }

ERASEFX_FREI0R_EXPORT void f0r_deinit() {}

ERASEFX_FREI0R_EXPORT void f0r_get_plugin_info(f0r_plugin_info_t* info) {
  if (info == nullptr) return;
  const LoadedRecord& loaded = Record();
  info->name = loaded.record ? loaded.name.c_str() : "erasefx (no record)";
  info->author = "erasefx";
  info->plugin_type = F0R_PLUGIN_TYPE_MIXER2;
  info->color_model = F0R_COLOR_MODEL_RGBA8888;
  info->frei0r_version = FREI0R_MAJOR_VERSION;
  info->major_version = 1;
  info->minor_version = 1;
  info->num_params = kParamCount;
  info->explanation = loaded.record ? loaded.explanation.c_str() : "";
}

ERASEFX_FREI0R_EXPORT void f0r_get_param_info(f0r_param_info_t* info, int index) {
  if (info == nullptr || index < 0 || index >= kParamCount) return;
  info->name = kParams[index].name;
  info->type = kParams[index].type;
  info->explanation = kParams[index].explanation;
}

ERASEFX_FREI0R_EXPORT f0r_instance_t f0r_construct(unsigned int width,
                                                   unsigned int height) {
  if (Record().record == nullptr) return nullptr;
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
    return nullptr;
  Instance* instance = new (std::nothrow) Instance;
  if (instance == nullptr) return nullptr;
  instance->width = static_cast<int32_t>(width);
  instance->height = static_cast<int32_t>(height);
  const size_t bytes = instance->RowBytes() * height;
  try {
    instance->from.resize(bytes);
    instance->to.resize(bytes);
    instance->out.resize(bytes);
  } catch (const std::bad_alloc&) {
    delete instance;
    return nullptr;
  }
  instance->fromImage =
      ImageWrap(instance->width, instance->height, instance->from.data(), 0);
  instance->toImage =
      ImageWrap(instance->width, instance->height, instance->to.data(), 0);
  instance->outImage =
      ImageWrap(instance->width, instance->height, instance->out.data(), 0);
  if (!instance->fromImage || !instance->toImage || !instance->outImage) {
    delete instance;
    return nullptr;
  }
  return instance;
}

ERASEFX_FREI0R_EXPORT void f0r_destruct(f0r_instance_t instance) {
  delete static_cast<Instance*>(instance);
}

// Every parameter is a double (frei0r's booleans are doubles too).
ERASEFX_FREI0R_EXPORT void f0r_set_param_value(f0r_instance_t instance,
                                               f0r_param_t param, int index) {
  if (instance == nullptr || param == nullptr || index < 0 || index >= kParamCount)
    return;
  const double value = *static_cast<const double*>(param);
  static_cast<Instance*>(instance)->params[index] = HeldValue(value);
}

ERASEFX_FREI0R_EXPORT void f0r_get_param_value(f0r_instance_t instance,
                                               f0r_param_t param, int index) {
  if (instance == nullptr || param == nullptr || index < 0 || index >= kParamCount)
    return;
  *static_cast<double*>(param) = static_cast<Instance*>(instance)->params[index];
}

ERASEFX_FREI0R_EXPORT void f0r_update2(f0r_instance_t instance, double /*time*/,
                                       const uint32_t* inframe1,
                                       const uint32_t* inframe2,
                                       const uint32_t* /*inframe3*/,
                                       uint32_t* outframe) {
  Instance* self = static_cast<Instance*>(instance);
  if (self == nullptr || inframe1 == nullptr || inframe2 == nullptr ||
      outframe == nullptr)
    return;
  const Mix mix = Arrange(*self, inframe1, inframe2);
  erasefx::hosting::DrawByRule(
      Rule(),
      [&] {
        if (RowOrderIsIrrelevant(ERASEFX_RECORD_INDEX)) {
          RenderInPlace(*self, mix, outframe);
          erasefx::hosting::MakeOpaque(Upright(*self, outframe));
        } else {
          RenderUpright(*self, mix, outframe);
        }
      },
      Means());
}

ERASEFX_FREI0R_EXPORT void f0r_update(f0r_instance_t, double, const uint32_t*,
                                      uint32_t*) {
  // A mixer draws from two inputs only: see f0r_update2.
}
