// The fixed 1440-byte record that describes one transition to the host. The
// host reads it in place, so the layout is part of the interface.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interface/records.h"

namespace erasefx {

inline constexpr int32_t kTransitionKind = 2;
inline constexpr int kNameUnits = 66;   // bytes 4 to 135
inline constexpr int kGuidUnits = 644;  // bytes 152 to 1439

struct TransInfo {
  int32_t kind;
  char16_t name[kNameUnits];  // UTF-16, NUL-terminated, zero-filled
  YuvRenderFn yuvEntry;
  RgbRenderFn rgbEntry;
  char16_t guid[kGuidUnits];  // 36 characters, then zero up to the end
};

static_assert(offsetof(TransInfo, kind) == 0, "TransInfo layout");
static_assert(offsetof(TransInfo, name) == 4, "TransInfo layout");
static_assert(!kHostPointers || offsetof(TransInfo, yuvEntry) == 136,
              "TransInfo layout");
static_assert(!kHostPointers || offsetof(TransInfo, rgbEntry) == 144,
              "TransInfo layout");
static_assert(!kHostPointers || offsetof(TransInfo, guid) == 152,
              "TransInfo layout");
static_assert(!kHostPointers || sizeof(TransInfo) == 1440, "TransInfo layout");

// One record per row of transitions/transitions.def.
inline constexpr int32_t kTransitionCount = 0
#define ERASEFX_TRANSITION(...) +1
#include "transitions/transitions.def"
#undef ERASEFX_TRANSITION
    ;

// The table itself, sixteen records in index order.
extern const TransInfo kTransitionTable[kTransitionCount];

}  // namespace erasefx
