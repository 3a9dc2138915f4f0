// Linear Wipe: its renderers join the table once the transition is built.
#pragma once

#include "frame/renderers.h"

namespace erasefx {

inline constexpr RendererPair kLinearWipeRenderers{nullptr, nullptr};

}  // namespace erasefx
