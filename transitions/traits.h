// What the parts around the renderers need to know of each transition, in
// table order, read from transitions/transitions.def: its names and the
// three traits. Header-only, so the frei0r plugins, the benchmarks and
// the tests can use it without linking the renderers.
#pragma once

#include <cstdint>

namespace erasefx {

struct TransitionTraits {
  const char* symbol;   // the C++ name part ("LinearWipe")
  const char* name;     // the record's name, as the host shows it
  bool rowOrderFree;    // packed: every row alike, so either row order works
  bool parallelPacked;  // packed: worker threads above a pixel-count threshold
  bool drawsRandom;     // draws from the runtime's random generator
};

inline constexpr TransitionTraits kTransitionTraits[] = {
#define ERASEFX_TRANSITION(Symbol, file, name, identifier, rowOrderFree,        \
                           parallelPacked, drawsRandom, description, renderers) \
  {#Symbol, name, rowOrderFree, parallelPacked, drawsRandom},
#include "transitions/transitions.def"
#undef ERASEFX_TRANSITION
};

inline constexpr int32_t kTransitionTraitsCount =
    static_cast<int32_t>(sizeof kTransitionTraits / sizeof kTransitionTraits[0]);

}  // namespace erasefx
