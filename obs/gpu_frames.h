// The GPU side of a transition frame: the two scenes' textures read back
// through staging surfaces, and the drawn frame uploaded into a texture of
// our own and drawn as it is (no colour conversion on the way). Every call
// runs on OBS's graphics thread, inside its graphics context.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include <graphics/graphics.h>

namespace erasefx::obs {

class GpuFrames {
 public:
  GpuFrames() = default;
  GpuFrames(const GpuFrames&) = delete;
  GpuFrames& operator=(const GpuFrames&) = delete;
  // Frees the surfaces and the texture; call it inside the graphics
  // context (the destructor does not).
  void Release();

  // Makes the surfaces and the texture for frames of cx x cy; false when
  // the GPU refuses them.
  bool Resize(uint32_t cx, uint32_t cy);

  // Copies `texture` into staging surface `index` (0 or 1); false when it
  // is not of the frame's size and format. Both scenes are staged before
  // either is mapped, so the GPU copies the second while the first is read.
  bool Stage(int index, gs_texture_t* texture);
  // Hands the R, G, B, A rows (top row first) of staging surface `index` to
  // `take`; false when it cannot be mapped.
  bool Map(int index,
           const std::function<void(const uint8_t* rgba, size_t step)>& take);

  // Lets `fill` write the frame's R, G, B, A rows into the texture, then
  // draws it over the frame with blending as OBS set it for transitions.
  bool UploadAndDraw(const std::function<void(uint8_t* rgba, size_t step)>& fill);

  // Draws `texture` as it is (for a cut when a frame cannot be drawn).
  void DrawTexture(gs_texture_t* texture) const;

 private:
  uint32_t cx_ = 0, cy_ = 0;
  gs_stagesurf_t* stages_[2] = {nullptr, nullptr};
  gs_texture_t* texture_ = nullptr;
  gs_samplerstate_t* point_ = nullptr;
};

}  // namespace erasefx::obs
