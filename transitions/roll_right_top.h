// Roll_right_top: its renderers join the table once the transition is built.
#pragma once

#include "frame/renderers.h"

namespace erasefx {

inline constexpr RendererPair kRollRightTopRenderers{nullptr, nullptr};

}  // namespace erasefx
