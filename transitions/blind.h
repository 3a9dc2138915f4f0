// Blind: its renderers join the table once the transition is built.
#pragma once

#include "frame/renderers.h"

namespace erasefx {

inline constexpr RendererPair kBlindRenderers{nullptr, nullptr};

}  // namespace erasefx
