// The three functions the host calls to discover the transitions.
#include "plugin/exports.h"

extern "C" {

const char* GetTransType() { return "erase type"; }

int32_t GetTransCount() { return erasefx::kTransitionCount; }

const erasefx::TransInfo* GetTransInfo(int32_t index) {
  if (index < 0) return nullptr;
  if (static_cast<int64_t>(index) >= erasefx::kTransitionCount) return nullptr;
  return &erasefx::kTransitionTable[index];
}

}  // extern "C"
