// The transition records, in index order, one per row of
// transitions/transitions.def. The table is constant data: it is initialised
// by the compiler and never changes while loaded.
#include "plugin/trans_info.h"
#include "transitions/transition_headers.h"

namespace erasefx {

// One record: kind, name, the two renderers, identifier; every other byte
// is zero.
constexpr TransInfo kTransitionTable[kTransitionCount] = {
#define ERASEFX_TRANSITION(Symbol, file, name, identifier, rowOrderFree,        \
                           parallelPacked, drawsRandom, description, renderers) \
  TransInfo{kTransitionKind, u"" name, k##Symbol##Renderers.planar,             \
            k##Symbol##Renderers.packed, u"" identifier},
#include "transitions/transitions.def"
#undef ERASEFX_TRANSITION
};

}  // namespace erasefx
