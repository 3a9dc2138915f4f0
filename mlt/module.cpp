// The MLT module libmlterasefx.so: every transition of the plug-in library
// as an MLT transition service "erasefx.<name>" (erasefx.push,
// erasefx.erase_slide, ...), with its metadata from the module's data
// folder. The module is a host like the command: it loads the plug-in
// through the host library and draws through the records' renderers.
//
// A frame is drawn at the transition's own place between its in and out
// points, so it runs from 0 to 1 over whatever length the transition has,
// and from the clip that plays first to the one that plays next, found from
// the clips on its two tracks (mlt/direction.h).
#include <sys/stat.h>

#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <framework/mlt.h>

#include "host_layer/errors.h"
#include "host_layer/module_folder.h"
#include "host_layer/plugin_host.h"
#include "mlt/direction.h"
#include "mlt/frames.h"
#include "mlt/service_names.h"
#include "mlt/settings.h"
#include "mlt/timeline.h"

namespace erasefx::mlt {
namespace {

using hosting::RenderFormat;
using hosting::Transition;

struct Loaded {
  std::unique_ptr<hosting::PluginLibrary> library;
  std::vector<std::string> services;  // one per record, in table order
};

const void* Code() { return reinterpret_cast<const void*>(&Code); }

// MLT loads every module of one folder (MLT_REPOSITORY), which may hold a
// link to this one: the way from the folder it was loaded from to the
// folder of its own file, "" when they are one, with a trailing slash.
std::string ToOwnFolder() {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path loaded = hosting::LoadedFolder(Code());
  const fs::path own =
      fs::canonical(loaded / ERASEFX_MLT_MODULE_FILE, error).parent_path();
  if (error) return "";
  const fs::path way = fs::relative(own, fs::canonical(loaded, error), error);
  if (error || way.empty() || way == ".") return "";
  return way.string() + "/";
}

// Installed, the plug-in lies in the prefix's lib folder; built, in
// <build>/lib. ERASEFX_PLUGIN names another.
Loaded Load() {
  Loaded loaded;
  const std::string way = ToOwnFolder();
  const std::string path =
      hosting::PluginBeside(Code(), {way + ERASEFX_PLUGIN_FROM_INSTALL,
                                     way + ERASEFX_PLUGIN_FROM_BUILD});
  try {
    loaded.library = std::make_unique<hosting::PluginLibrary>(path);
  } catch (const hosting::Failure& failure) {
    mlt_log_error(nullptr,
                  "[erasefx] %s (ERASEFX_PLUGIN names the library to use)\n",
                  failure.what());
    return loaded;
  }
  for (const Transition& transition : loaded.library->transitions())
    loaded.services.push_back(ServiceName(transition.name));
  return loaded;
}

const Loaded& Library() {
  static const Loaded loaded = Load();
  return loaded;
}

const Transition* FindTransition(const char* service) {
  const Loaded& loaded = Library();
  for (size_t i = 0; i < loaded.services.size(); ++i)
    if (loaded.services[i] == service) return &loaded.library->transitions()[i];
  return nullptr;
}

bool IsFile(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The metadata files: in MLT's data folder when the package put them there,
// else relative to this module where `cmake --install` or the build put
// them.
std::string MetadataPath(const std::string& service) {
  const std::string file = service + ".yml";
  std::vector<std::string> folders;
  if (const char* data = mlt_environment("MLT_DATA"))
    folders.push_back(std::string(data) + "/erasefx/");
  const std::string here = hosting::LoadedFolder(Code()) + ToOwnFolder();
  folders.push_back(here + ERASEFX_MLT_DATA_FROM_INSTALL + "/");
  folders.push_back(here + "erasefx/");
  for (const std::string& folder : folders)
    if (IsFile(folder + file)) return folder + file;
  return "";
}

// The file's text, with the curves "ease" takes listed from the host
// library's own list.
mlt_properties Metadata(mlt_service_type, const char* service, void*) {
  const std::string path = MetadataPath(service);
  if (path.empty()) return nullptr;
  mlt_properties metadata = mlt_properties_parse_yaml(path.c_str());
  auto parameters = static_cast<mlt_properties>(
      mlt_properties_get_data(metadata, "parameters", nullptr));
  for (int i = 0; parameters != nullptr && i < mlt_properties_count(parameters);
       ++i) {
    auto parameter = static_cast<mlt_properties>(
        mlt_properties_get_data_at(parameters, i, nullptr));
    const char* identifier =
        parameter ? mlt_properties_get(parameter, "identifier") : nullptr;
    if (identifier == nullptr || std::strcmp(identifier, "ease") != 0) continue;
    mlt_properties values = mlt_properties_new();
    const std::vector<std::string> names = hosting::EaseNames();
    for (size_t n = 0; n < names.size(); ++n)
      mlt_properties_set(values, std::to_string(n).c_str(), names[n].c_str());
    mlt_properties_set_data(parameter, "values", values, 0,
                            reinterpret_cast<mlt_destructor>(mlt_properties_close),
                            nullptr);
  }
  return metadata;
}

// What a frame is drawn from, on the frame's image stack between the
// transition's process and its get_image.
struct Inputs {
  mlt_frame from;
  mlt_frame to;
};

Inputs Arrange(mlt_frame a_frame, mlt_frame b_frame, bool exchanged, bool reverse) {
  if (exchanged != reverse) return {b_frame, a_frame};
  return {a_frame, b_frame};
}

// The image of a frame, asked for in `format` at width x height, and what
// came.
struct FrameImage {
  uint8_t* pixels = nullptr;
  mlt_image_format format = mlt_image_none;
  int width = 0, height = 0;

  bool Is(mlt_image_format wanted, int w, int h) const {
    return pixels != nullptr && format == wanted && width == w && height == h;
  }
};

FrameImage ImageOf(mlt_frame frame, mlt_image_format format, int width, int height) {
  FrameImage image{nullptr, format, width, height};
  if (mlt_frame_get_image(frame, &image.pixels, &image.format, &image.width,
                          &image.height, 0) != 0)
    image.pixels = nullptr;
  return image;
}

std::string Described(const FrameImage& image) {
  if (image.pixels == nullptr) return "no image";
  return std::string(mlt_image_format_name(image.format)) + " at " +
         std::to_string(image.width) + "x" + std::to_string(image.height);
}

int Fail(mlt_transition transition, const std::string& message) {
  mlt_log_error(MLT_TRANSITION_SERVICE(transition), "%s\n", message.c_str());
  return 1;
}

int GetImage(mlt_frame a_frame, uint8_t** image, mlt_image_format* format,
             int* width, int* height, int /*writable*/) {
  mlt_frame b_frame = mlt_frame_pop_frame(a_frame);
  const bool exchanged = mlt_frame_pop_service_int(a_frame) != 0;
  auto transition = static_cast<mlt_transition>(mlt_frame_pop_service(a_frame));
  const auto& record = *static_cast<const Transition*>(transition->child);
  mlt_properties properties = MLT_TRANSITION_PROPERTIES(transition);
  try {
    const Settings settings =
        ReadSettings(mlt_properties_get(properties, "ease"),
                     mlt_properties_get(properties, "reverse"),
                     mlt_properties_get(properties, "renderer"));
    const double progress =
        Progress(mlt_frame_get_position(a_frame), mlt_transition_get_in(transition),
                 mlt_transition_get_out(transition));
    const Inputs inputs = Arrange(a_frame, b_frame, exchanged, settings.reverse);

    // The first input decides the size; the second must come in the same.
    int w = *width, h = *height;
    if (w <= 0 || h <= 0) {
      mlt_profile profile = mlt_service_profile(MLT_TRANSITION_SERVICE(transition));
      w = profile ? profile->width : 0;
      h = profile ? profile->height : 0;
    }
    const bool wantsRgb = *format == mlt_image_rgba || *format == mlt_image_rgb;
    const RenderFormat renderer = ChooseRenderer(settings.renderer, wantsRgb, w, h);
    hosting::RequireRenderer(record, renderer);
    const mlt_image_format layout =
        renderer == RenderFormat::kPlanar ? mlt_image_yuv420p : mlt_image_rgba;
    const FrameImage fromImage = ImageOf(inputs.from, layout, w, h);
    if (fromImage.pixels == nullptr || fromImage.format != layout)
      return Fail(transition, "the first clip's frame came as " +
                                  Described(fromImage) + ", not " +
                                  mlt_image_format_name(layout));
    w = fromImage.width;
    h = fromImage.height;
    if (renderer == RenderFormat::kPlanar && (w % 2 != 0 || h % 2 != 0))
      return Fail(transition, "the first clip's frame came at " + std::to_string(w) +
                                  "x" + std::to_string(h) +
                                  ", an odd size, for the planar renderer");
    const FrameImage toImage = ImageOf(inputs.to, layout, w, h);
    if (!toImage.Is(layout, w, h))
      return Fail(transition, "the second clip's frame came as " +
                                  Described(toImage) + ", not as the first's, " +
                                  Described(fromImage));
    const uint8_t* from = fromImage.pixels;
    const uint8_t* to = toImage.pixels;

    const int size = mlt_image_format_size(layout, w, h, nullptr);
    std::unique_ptr<uint8_t, void (*)(void*)> drawn(static_cast<uint8_t*>(
                                                        mlt_pool_alloc(size)),
                                                    mlt_pool_release);
    if (!drawn) return Fail(transition, "no memory for the mixed frame");
    uint8_t* out = drawn.get();
    const double position = hosting::EaseFraction(settings.ease, progress);
    if (renderer == RenderFormat::kPlanar)
      DrawPlanar(record, from, to, out, w, h, position);
    else DrawPacked(record, from, to, out, w, h, position);
    mlt_frame_set_image(a_frame, drawn.release(), size, mlt_pool_release);
    mlt_frame_set_alpha(a_frame, nullptr, 0, nullptr);  // the mix is opaque
    mlt_properties a_properties = MLT_FRAME_PROPERTIES(a_frame);
    mlt_properties_set_int(a_properties, "format", layout);
    mlt_properties_set_int(a_properties, "width", w);
    mlt_properties_set_int(a_properties, "height", h);
    *image = out;
    *format = layout;
    *width = w;
    *height = h;
    return 0;
  } catch (const std::exception& error) {
    return Fail(transition, error.what());
  }
}

mlt_frame Process(mlt_transition transition, mlt_frame a_frame, mlt_frame b_frame) {
  const mlt_position position = mlt_frame_get_position(a_frame);
  const InputSpans spans = FindInputSpans(transition, position);
  const PlayOrder order =
      FindPlayOrder(spans.first, spans.second, mlt_transition_get_in(transition),
                    mlt_transition_get_out(transition));
  mlt_frame_push_service(a_frame, transition);
  mlt_frame_push_service_int(a_frame, order == PlayOrder::kExchanged ? 1 : 0);
  mlt_frame_push_frame(a_frame, b_frame);
  mlt_frame_push_get_image(a_frame, GetImage);
  return a_frame;
}

void* Create(mlt_profile, mlt_service_type, const char* service, const void*) {
  const Transition* record = FindTransition(service);
  if (record == nullptr) return nullptr;
  mlt_transition transition = mlt_transition_new();
  if (transition == nullptr) return nullptr;
  transition->process = Process;
  transition->child = const_cast<Transition*>(record);
  mlt_properties properties = MLT_TRANSITION_PROPERTIES(transition);
  mlt_properties_set(properties, "ease", "linear");
  mlt_properties_set_int(properties, "reverse", 0);
  mlt_properties_set(properties, "renderer", "auto");
  mlt_properties_set_int(properties, "_transition_type", 1);  // video only
  return transition;
}

}  // namespace
}  // namespace erasefx::mlt

extern "C" __attribute__((visibility("default"))) MLT_REPOSITORY {
  using namespace erasefx::mlt;
  for (const std::string& service : Library().services) {
    mlt_repository_register(repository, mlt_service_transition_type, service.c_str(),
                            Create);
    mlt_repository_register_metadata(repository, mlt_service_transition_type,
                                     service.c_str(), Metadata, nullptr);
  }
}
