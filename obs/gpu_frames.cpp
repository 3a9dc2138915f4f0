#include "obs/gpu_frames.h"

#include <obs.h>

namespace erasefx::obs {

void GpuFrames::Release() {
  for (gs_stagesurf_t*& stage : stages_) {
    if (stage) gs_stagesurface_destroy(stage);
    stage = nullptr;
  }
  if (texture_) gs_texture_destroy(texture_);
  texture_ = nullptr;
  if (point_) gs_samplerstate_destroy(point_);
  point_ = nullptr;
  cx_ = cy_ = 0;
}

bool GpuFrames::Resize(uint32_t cx, uint32_t cy) {
  if (cx == cx_ && cy == cy_ && texture_) return true;
  Release();
  for (gs_stagesurf_t*& stage : stages_)
    stage = gs_stagesurface_create(cx, cy, GS_RGBA);
  texture_ = gs_texture_create(cx, cy, GS_RGBA, 1, nullptr, GS_DYNAMIC);
  gs_sampler_info point{};
  point.filter = GS_FILTER_POINT;
  point.address_u = point.address_v = point.address_w = GS_ADDRESS_CLAMP;
  point.max_anisotropy = 1;
  point_ = gs_samplerstate_create(&point);
  if (!stages_[0] || !stages_[1] || !texture_ || !point_) {
    Release();
    return false;
  }
  cx_ = cx;
  cy_ = cy;
  return true;
}

bool GpuFrames::Stage(int index, gs_texture_t* texture) {
  if (!texture || gs_texture_get_width(texture) != cx_ ||
      gs_texture_get_height(texture) != cy_ ||
      gs_texture_get_color_format(texture) != GS_RGBA)
    return false;
  gs_stage_texture(stages_[index], texture);
  return true;
}

bool GpuFrames::Map(
    int index, const std::function<void(const uint8_t* rgba, size_t step)>& take) {
  uint8_t* bytes = nullptr;
  uint32_t step = 0;
  if (!gs_stagesurface_map(stages_[index], &bytes, &step)) return false;
  take(bytes, step);
  gs_stagesurface_unmap(stages_[index]);
  return true;
}

bool GpuFrames::UploadAndDraw(
    const std::function<void(uint8_t* rgba, size_t step)>& fill) {
  uint8_t* bytes = nullptr;
  uint32_t step = 0;
  if (!gs_texture_map(texture_, &bytes, &step)) return false;
  fill(bytes, step);
  gs_texture_unmap(texture_);
  DrawTexture(texture_);
  return true;
}

void GpuFrames::DrawTexture(gs_texture_t* texture) const {
  // Our bytes are the picture's own sRGB-coded values: sampled and written
  // as they are, with no decoding or encoding between. Each pixel takes its
  // one texel: a linear filter mixes in a neighbour wherever the rasteriser
  // places a pixel's centre a hair off its texel's (llvmpipe does, with
  // 8-bit weights), and a sharp edge then moves by one.
  const bool previous = gs_framebuffer_srgb_enabled();
  gs_enable_framebuffer_srgb(false);
  gs_effect_t* effect = obs_get_base_effect(OBS_EFFECT_DEFAULT);
  gs_eparam_t* image = gs_effect_get_param_by_name(effect, "image");
  gs_effect_set_texture(image, texture);
  if (point_) gs_effect_set_next_sampler(image, point_);
  while (gs_effect_loop(effect, "Draw"))
    gs_draw_sprite(texture, 0, gs_texture_get_width(texture),
                   gs_texture_get_height(texture));
  gs_enable_framebuffer_srgb(previous);
}

}  // namespace erasefx::obs
