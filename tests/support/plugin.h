// The plug-in as a host sees it: the shared library loaded with dlopen and
// its records reached through GetTransInfo. Renderer tests call the renderers
// only through these records' pointers.
#pragma once

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "plugin/trans_info.h"

namespace erasefx::testing {

struct LoadedPlugin {
  void* library = nullptr;
  const char* (*getTransType)() = nullptr;
  int32_t (*getTransCount)() = nullptr;
  const TransInfo* (*getTransInfo)(int32_t) = nullptr;
};

// Loads the built plug-in once per process; fails the calling test (and
// returns a plug-in with null functions) when it cannot be loaded.
const LoadedPlugin& Plugin();
std::string PluginPath();

// The record at `index`, through GetTransInfo.
const TransInfo& Record(int32_t index);
YuvRenderFn PlanarRenderer(int32_t index);
RgbRenderFn PackedRenderer(int32_t index);

// A record's name fit for a parameterised test's name ("LinearWipe").
std::string RecordTestName(const ::testing::TestParamInfo<int32_t>& info);

// Table indices, so tests read like the table: kErase, kEraseSlide, ...
// kCrossZoom, one per row of transitions/transitions.def.
enum TransitionIndex : int32_t {
#define ERASEFX_TRANSITION(Symbol, ...) k##Symbol,
#include "transitions/transitions.def"
#undef ERASEFX_TRANSITION
};

}  // namespace erasefx::testing
