// MoveRect_2: its renderers join the table once the transition is built.
#pragma once

#include "frame/renderers.h"

namespace erasefx {

inline constexpr RendererPair kMoveRect2Renderers{nullptr, nullptr};

}  // namespace erasefx
