// The plug-in's whole face to the host: its category, the number of
// transitions and, per index, a pointer to the transition's TransInfo record.
#pragma once

#include <cstdint>

#include "plugin/trans_info.h"

#if defined(_WIN32)
#define ERASEFX_EXPORT
#else
#define ERASEFX_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

// "erase type", a narrow NUL-terminated string.
ERASEFX_EXPORT const char* GetTransType();
// 16.
ERASEFX_EXPORT int32_t GetTransCount();
// The record at `index`, or null for an index outside 0 to 15. The record
// stays valid while the library is loaded.
ERASEFX_EXPORT const erasefx::TransInfo* GetTransInfo(int32_t index);

}  // extern "C"
