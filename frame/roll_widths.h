// The widths of Roll's roll and of Roll_right_top's fold, chosen by the
// picture width, and the ceiling their shading holds samples to.
#pragma once

#include <cstdint>

namespace erasefx {

// The widest roll, at 800 pixels and more.
inline constexpr int32_t kMaxRollWidth = 78;
// The widest fold shadow, at 800 pixels and more.
inline constexpr int32_t kMaxShadowWidth = 28;
// Shaded samples never pass the top of the video range.
inline constexpr int32_t kShadeCeiling = 235;

struct RollWidths {
  int32_t roll;    // R: the roll's width limit, in columns
  int32_t shadow;  // T: the fold shadow's width, in columns
};

constexpr RollWidths RollWidthsFor(int32_t width) {
  if (width < 300) return RollWidths{32, 8};
  if (width < 400) return RollWidths{48, 8};
  if (width < 600) return RollWidths{56, 12};
  if (width < 800) return RollWidths{64, 20};
  return RollWidths{kMaxRollWidth, kMaxShadowWidth};
}

}  // namespace erasefx
