// MoveRect_1: its renderers join the table once the transition is built.
#pragma once

#include "frame/renderers.h"

namespace erasefx {

inline constexpr RendererPair kMoveRect1Renderers{nullptr, nullptr};

}  // namespace erasefx
