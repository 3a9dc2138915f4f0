// Erase_slide: its renderers join the table once the transition is built.
#pragma once

#include "frame/renderers.h"

namespace erasefx {

inline constexpr RendererPair kEraseSlideRenderers{nullptr, nullptr};

}  // namespace erasefx
