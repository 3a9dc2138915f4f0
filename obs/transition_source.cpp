#include "obs/transition_source.h"

#include <chrono>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "obs/choices.h"
#include "obs/frame_costs.h"
#include "obs/frame_pass.h"
#include "obs/gpu_frames.h"

namespace erasefx::obs {
namespace {

using Clock = std::chrono::steady_clock;

int64_t Since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start)
      .count();
}

const char* RendererWord(hosting::RenderFormat format) {
  return format == hosting::RenderFormat::kPlanar ? kPlanar : kPacked;
}

// One transition placed in OBS. The settings change on the UI thread; all
// else is the graphics thread's.
struct Instance {
  obs_source_t* source = nullptr;
  const TransitionType* type = nullptr;

  std::mutex mutex;
  Choices choices;  // under mutex

  GpuFrames gpu;
  FramePass pass;
  FrameCosts costs;
  int64_t frame = 0;    // frames drawn in this run
  bool failed = false;  // a frame of this run could not be drawn (logged once)
};

Choices ReadChoices(const TransitionType& type, obs_data_t* settings) {
  std::vector<std::string> unknown;
  Choices choices =
      ParseChoices(obs_data_get_string(settings, kEaseKey),
                   obs_data_get_string(settings, kDirectionKey),
                   obs_data_get_string(settings, kRendererKey), &unknown);
  for (const std::string& setting : unknown)
    blog(LOG_WARNING, "[erasefx] %s: setting %s is unknown; its default is used",
         type.name.c_str(), setting.c_str());
  // A record with one renderer draws with that one.
  if (!type.record->planar) choices.format = hosting::RenderFormat::kPacked;
  if (!type.record->packed) choices.format = hosting::RenderFormat::kPlanar;
  return choices;
}

const char* GetName(void* typeData) {
  return static_cast<const TransitionType*>(typeData)->name.c_str();
}

void Update(void* data, obs_data_t* settings) {
  auto* self = static_cast<Instance*>(data);
  const Choices choices = ReadChoices(*self->type, settings);
  const std::lock_guard<std::mutex> lock(self->mutex);
  self->choices = choices;
}

void* Create(obs_data_t* settings, obs_source_t* source) {
  auto* self = new Instance;
  self->source = source;
  self->type = static_cast<const TransitionType*>(obs_source_get_type_data(source));
  Update(self, settings);
  return self;
}

void Destroy(void* data) {
  auto* self = static_cast<Instance*>(data);
  obs_enter_graphics();
  self->gpu.Release();
  obs_leave_graphics();
  delete self;
}

void GetDefaults(void* typeData, obs_data_t* settings) {
  const auto* type = static_cast<const TransitionType*>(typeData);
  obs_data_set_default_string(settings, kEaseKey, "linear");
  obs_data_set_default_string(settings, kDirectionKey, kForward);
  obs_data_set_default_string(settings, kRendererKey,
                              type->record->packed ? kPacked : kPlanar);
}

obs_properties_t* GetProperties(void* data, void* typeData) {
  (void)data;
  const auto* type = static_cast<const TransitionType*>(typeData);
  obs_properties_t* properties = obs_properties_create();

  obs_property_t* ease =
      obs_properties_add_list(properties, kEaseKey, obs_module_text("Ease"),
                              OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_STRING);
  for (const std::string& name : hosting::EaseNames())
    obs_property_list_add_string(ease, ReadableEase(name).c_str(), name.c_str());
  obs_property_set_long_description(ease, obs_module_text("Ease.Description"));

  obs_property_t* direction =
      obs_properties_add_list(properties, kDirectionKey,
                              obs_module_text("Direction"), OBS_COMBO_TYPE_LIST,
                              OBS_COMBO_FORMAT_STRING);
  obs_property_list_add_string(direction, obs_module_text("Direction.Forward"),
                               kForward);
  obs_property_list_add_string(direction, obs_module_text("Direction.Backward"),
                               kBackward);

  if (type->record->planar && type->record->packed) {
    obs_property_t* renderer =
        obs_properties_add_list(properties, kRendererKey,
                                obs_module_text("Renderer"), OBS_COMBO_TYPE_LIST,
                                OBS_COMBO_FORMAT_STRING);
    obs_property_list_add_string(renderer, obs_module_text("Renderer.Packed"),
                                 kPacked);
    obs_property_list_add_string(renderer, obs_module_text("Renderer.Planar"),
                                 kPlanar);
    if (type->notes)
      obs_property_set_long_description(renderer, type->notes->renderers);
  }
  if (type->notes)
    obs_properties_add_text(properties, "about", type->notes->description,
                            OBS_TEXT_INFO);
  return properties;
}

// The start and the end of a run come from the UI and audio threads: the
// graphics context (a recursive lock) keeps them apart from the frames.
void TransitionStart(void* data) {
  auto* self = static_cast<Instance*>(data);
  obs_enter_graphics();
  self->costs.Clear();
  self->frame = 0;
  self->failed = false;
  // The surfaces for frames of the canvas's size, made before the first
  // frame so that it costs no more than the others.
  obs_video_info video{};
  if (obs_get_video_info(&video) &&
      self->gpu.Resize(video.base_width, video.base_height))
    self->pass.Resize(int(video.base_width), int(video.base_height));
  obs_leave_graphics();
}

void TransitionStop(void* data) {
  auto* self = static_cast<Instance*>(data);
  hosting::RenderFormat format;
  {
    const std::lock_guard<std::mutex> lock(self->mutex);
    format = self->choices.format;
  }
  obs_enter_graphics();
  if (self->costs.frames() > 0)
    blog(LOG_INFO, "[erasefx] %s (%s renderer): %s", self->type->name.c_str(),
         RendererWord(format),
         self->costs.Summary(self->pass.width(), self->pass.height()).c_str());
  self->costs.Clear();
  obs_leave_graphics();
}

// Both scenes into the frame pass; false when a texture cannot be read.
bool ReadScenes(Instance& self, gs_texture_t* a, gs_texture_t* b) {
  gs_texture_t* const textures[2] = {a, b};
  for (int scene = kSceneA; scene <= kSceneB; ++scene)
    if (textures[scene] && !self.gpu.Stage(scene, textures[scene])) return false;
  for (int scene = kSceneA; scene <= kSceneB; ++scene) {
    const auto side = static_cast<Scene>(scene);
    const auto take = [&](const uint8_t* rgba, size_t step) {
      self.pass.Import(side, rgba, step);
    };
    if (!textures[scene]) self.pass.ImportBlack(side);
    else if (!self.gpu.Map(scene, take)) return false;
  }
  return true;
}

void DrawFrame(void* data, gs_texture_t* a, gs_texture_t* b, float t, uint32_t cx,
               uint32_t cy) {
  auto* self = static_cast<Instance*>(data);
  Choices choices;
  {
    const std::lock_guard<std::mutex> lock(self->mutex);
    choices = self->choices;
  }
  const FrameStep step = StepAt(choices, t);
  const char* problem = nullptr;
  int64_t cost = 0;
  try {
    if (!self->gpu.Resize(cx, cy)) {
      problem = "the GPU refused the frame's surfaces";
    } else {
      self->pass.Resize(int(cx), int(cy));
      Clock::time_point start = Clock::now();
      if (!ReadScenes(*self, a, b)) {
        problem = "a scene's texture could not be read back";
      } else {
        self->costs.Add(Part::kReadBack, Since(start));
        start = Clock::now();
        self->pass.Render(*self->type->record, choices.format, step);
        self->costs.Add(Part::kDraw, Since(start));
        start = Clock::now();
        if (!self->gpu.UploadAndDraw([&](uint8_t* rgba, size_t stride) {
              self->pass.Export(rgba, stride);
            }))
          problem = "the frame's texture could not be mapped";
        self->costs.Add(Part::kUpload, Since(start));
        cost = self->costs.EndFrame();
      }
    }
  } catch (const std::exception& error) {
    if (!self->failed)
      blog(LOG_ERROR, "[erasefx] %s: %s", self->type->name.c_str(), error.what());
    problem = "";
  }
  if (problem) {
    // The switch still happens: a cut to the new scene, said once a run.
    if (!self->failed && *problem)
      blog(LOG_ERROR, "[erasefx] %s: %s; cutting to the new scene",
           self->type->name.c_str(), problem);
    self->failed = true;
    if (b) self->gpu.DrawTexture(b);
    return;
  }
  // Each frame's progress, for checking a recording against the command:
  // `erasefx render NAME --from A --to B --at AT --ease EASE` (A and B
  // swapped when backward) draws the same bytes. Shown with --verbose.
  blog(LOG_DEBUG,
       "[erasefx] %s frame %lld: t=%.9g at=%.17g ease=%s direction=%s renderer=%s "
       "(%.2f ms)",
       self->type->name.c_str(), static_cast<long long>(self->frame++), double(t),
       AtFraction(choices, double(t)), EaseWord(choices.ease).c_str(),
       choices.direction == Direction::kBackward ? kBackward : kForward,
       RendererWord(choices.format), double(cost) / 1e6);
}

void VideoRender(void* data, gs_effect_t* effect) {
  (void)effect;
  obs_transition_video_render2(static_cast<Instance*>(data)->source, DrawFrame,
                               nullptr);
}

// The sound cross-fades linearly, as OBS's own fade does.
float MixA(void*, float t) { return 1.0f - t; }
float MixB(void*, float t) { return t; }

bool AudioRender(void* data, uint64_t* timestamp, obs_source_audio_mix* audio,
                 uint32_t mixers, size_t channels, size_t sampleRate) {
  return obs_transition_audio_render(static_cast<Instance*>(data)->source, timestamp,
                                     audio, mixers, channels, sampleRate, MixA,
                                     MixB);
}

// Our bytes are 8-bit sRGB-coded pictures, and the scenes are read in the
// same space: OBS converts for a canvas of another.
gs_color_space ColorSpace(void*, size_t, const gs_color_space*) {
  return GS_CS_SRGB;
}

}  // namespace

void DescribeType(TransitionType& type) {
  obs_source_info& info = type.info;
  info.id = type.id.c_str();
  info.type = OBS_SOURCE_TYPE_TRANSITION;
  info.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_SRGB;
  info.type_data = &type;
  info.get_name = GetName;
  info.create = Create;
  info.destroy = Destroy;
  info.update = Update;
  info.get_defaults2 = GetDefaults;
  info.get_properties2 = GetProperties;
  info.video_render = VideoRender;
  info.audio_render = AudioRender;
  info.transition_start = TransitionStart;
  info.transition_stop = TransitionStop;
  info.video_get_color_space = ColorSpace;
}

}  // namespace erasefx::obs
