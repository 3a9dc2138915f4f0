// A frei0r mixer2 plugin that puts one transition of the erasefx table into a
// video editor. The same source is built once per record; ERASEFX_RECORD_INDEX
// is the only difference between the sixteen plugins.
//
// The adapter is a host like any other: it loads the erasefx library, reads
// the record through GetTransInfo and calls the record's packed renderer.
// frei0r frames are stored top row first, while the packed renderers expect
// the bottom row first, so the adapter copies both inputs into bottom-up
// images with their rows in reverse order, renders into a bottom-up output,
// and copies that back row-reversed into the editor's frame. The picture is
// upright for the renderer and upright for the editor, and a transition looks
// the same here as through the erasefx command's packed renderer. (The
// transitions that treat all rows alike skip the copies: for them both ways
// give the same picture.)
#include <dlfcn.h>

extern "C" {
#include <frei0r.h>
}

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "plugin/trans_info.h"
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

struct LoadedRecord {
  void* library = nullptr;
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

// The folder that holds this plugin, with a trailing slash.
std::string OwnFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 ||
      info.dli_fname == nullptr) {
    return "./";
  }
  std::string path = info.dli_fname;
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

// The erasefx library: ERASEFX_PLUGIN when set, else ../lib/liberasefx.so
// from this plugin's folder (the build's layout), ../liberasefx.so (the
// installed layout: plugins in lib/erasefx-frei0r, the library in lib), or
// liberasefx.so beside the plugin.
void* OpenLibrary() {
  if (const char* path = std::getenv("ERASEFX_PLUGIN")) {
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
  }
  const std::string folder = OwnFolder();
  for (const char* relative :
       {"../lib/liberasefx.so", "../liberasefx.so", "liberasefx.so"}) {
    if (void* library = dlopen((folder + relative).c_str(), RTLD_NOW | RTLD_LOCAL)) {
      return library;
    }
  }
  return nullptr;
}

LoadedRecord Load() {
  LoadedRecord loaded;
  loaded.library = OpenLibrary();
  if (loaded.library == nullptr) return loaded;
  using GetInfoFn = const erasefx::TransInfo* (*)(int32_t);
  using GetTypeFn = const char* (*)();
  auto getInfo = reinterpret_cast<GetInfoFn>(dlsym(loaded.library, "GetTransInfo"));
  auto getType = reinterpret_cast<GetTypeFn>(dlsym(loaded.library, "GetTransType"));
  if (getInfo == nullptr || getType == nullptr) return loaded;
  const erasefx::TransInfo* record = getInfo(ERASEFX_RECORD_INDEX);
  if (record == nullptr || record->rgbEntry == nullptr) return loaded;
  loaded.record = record;
  loaded.name = Utf8Name(record->name);
  loaded.explanation =
      "The \"" + loaded.name + "\" transition of the " + getType() +
      " category, from the erasefx plug-in. Animate progress from 0 to 1.";
  return loaded;
}

const LoadedRecord& Record() {
  static const LoadedRecord loaded = Load();
  return loaded;
}

// One editor instance: its frame size, its progress and the three bottom-up
// images the renderer works on.
struct Instance {
  int32_t width = 0;
  int32_t height = 0;
  double progress = 0.0;
  std::vector<uint8_t> from, to, out;
  ImageHandle fromImage = nullptr, toImage = nullptr, outImage = nullptr;

  ~Instance() {
    ImageFree(fromImage);
    ImageFree(toImage);
    ImageFree(outImage);
  }

  size_t RowBytes() const { return static_cast<size_t>(width) * 4; }
};

// Transitions whose packed renderer treats every row alike draw the same
// picture whichever way up the rows lie: their frames are handed over as the
// editor stores them, with no copies.
constexpr bool RowOrderIsIrrelevant(int32_t index) {
  return erasefx::kTransitionTraits[index].rowOrderFree;
}

// Renders straight on the editor's frames (see RowOrderIsIrrelevant).
void RenderInPlace(const Instance& self, const TransParams& params,
                   const uint32_t* first, const uint32_t* second, uint32_t* out) {
  auto wrap = [&](const uint32_t* frame) {
    // The renderer only reads its "from" and "to" images.
    return ImageWrap(self.width, self.height,
                     reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(frame)), 0);
  };
  ImageHandle fromImage = wrap(first), toImage = wrap(second), outImage = wrap(out);
  if (fromImage && toImage && outImage) {
    Record().record->rgbEntry(outImage, fromImage, toImage, &params);
  }
  ImageFree(fromImage);
  ImageFree(toImage);
  ImageFree(outImage);
}

// Copies `height` rows of `rowBytes` from `source` to `target` in reverse
// row order: top-down to bottom-up and back.
void CopyRowsReversed(const uint8_t* source, uint8_t* target, int32_t height,
                      size_t rowBytes) {
  for (int32_t row = 0; row < height; ++row) {
    std::memcpy(target + rowBytes * static_cast<size_t>(height - 1 - row),
                source + rowBytes * static_cast<size_t>(row), rowBytes);
  }
}

}  // namespace

ERASEFX_FREI0R_EXPORT int f0r_init() { return Record().record != nullptr ? 1 : 0; }

ERASEFX_FREI0R_EXPORT void f0r_deinit() {}

ERASEFX_FREI0R_EXPORT void f0r_get_plugin_info(f0r_plugin_info_t* info) {
  if (info == nullptr) return;
  const LoadedRecord& loaded = Record();
  info->name = loaded.record ? loaded.name.c_str() : "erasefx (library not found)";
  info->author = "erasefx";
  info->plugin_type = F0R_PLUGIN_TYPE_MIXER2;
  info->color_model = F0R_COLOR_MODEL_RGBA8888;
  info->frei0r_version = FREI0R_MAJOR_VERSION;
  info->major_version = 1;
  info->minor_version = 0;
  info->num_params = 1;
  info->explanation = loaded.record ? loaded.explanation.c_str() : "";
}

ERASEFX_FREI0R_EXPORT void f0r_get_param_info(f0r_param_info_t* info, int index) {
  if (info == nullptr || index != 0) return;
  info->name = "progress";
  info->type = F0R_PARAM_DOUBLE;
  info->explanation =
      "How far the transition has gone: 0 shows the first clip, 1 the second";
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

ERASEFX_FREI0R_EXPORT void f0r_set_param_value(f0r_instance_t instance,
                                               f0r_param_t param, int index) {
  if (instance == nullptr || param == nullptr || index != 0) return;
  const double value = *static_cast<const f0r_param_double*>(param);
  // frei0r doubles lie in [0, 1]; anything else (NaN too) is held to it.
  static_cast<Instance*>(instance)->progress =
      value >= 0.0 ? (value <= 1.0 ? value : 1.0) : 0.0;
}

ERASEFX_FREI0R_EXPORT void f0r_get_param_value(f0r_instance_t instance,
                                               f0r_param_t param, int index) {
  if (instance == nullptr || param == nullptr || index != 0) return;
  *static_cast<f0r_param_double*>(param) =
      static_cast<Instance*>(instance)->progress;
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
  TransParams params{};
  params.duration = kDuration;
  params.position = self->progress * kDuration;
  if (RowOrderIsIrrelevant(ERASEFX_RECORD_INDEX)) {
    RenderInPlace(*self, params, inframe1, inframe2, outframe);
    return;
  }
  const size_t rowBytes = self->RowBytes();
  CopyRowsReversed(reinterpret_cast<const uint8_t*>(inframe1), self->from.data(),
                   self->height, rowBytes);
  CopyRowsReversed(reinterpret_cast<const uint8_t*>(inframe2), self->to.data(),
                   self->height, rowBytes);
  Record().record->rgbEntry(self->outImage, self->fromImage, self->toImage, &params);
  CopyRowsReversed(self->out.data(), reinterpret_cast<uint8_t*>(outframe),
                   self->height, rowBytes);
}

ERASEFX_FREI0R_EXPORT void f0r_update(f0r_instance_t, double, const uint32_t*,
                                      uint32_t*) {
  // A mixer draws from two inputs only: see f0r_update2.
}
