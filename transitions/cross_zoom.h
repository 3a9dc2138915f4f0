// CrossZoom: its renderers join the table once the transition is built.
#pragma once

#include "frame/renderers.h"

namespace erasefx {

inline constexpr RendererPair kCrossZoomRenderers{nullptr, nullptr};

}  // namespace erasefx
