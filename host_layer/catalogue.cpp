/*
 * Expands the shared transition list into a constant table and searches it by identifier.
 */
#include "host_layer/catalogue.h"

namespace erasefx::hosting {
namespace {

// Entries fill TransitionNotes by position, so the macro's order must match its fields.
const TransitionNotes kNotes[] = {
#define ERASEFX_TRANSITION(Symbol, file, name, identifier, rowOrderFree,        \
                           parallelPacked, drawsRandom, description, renderers) \
  {name,        identifier,  rowOrderFree, parallelPacked,                      \
   drawsRandom, description, renderers},
#include "transitions/transitions.def"
#undef ERASEFX_TRANSITION
};

}  // namespace

const TransitionNotes* FindNotes(const std::string& identifier) {
  // The result points into the static table; callers must not free it.
  for (const TransitionNotes& notes : kNotes)
    if (identifier == notes.identifier) return &notes;
  return nullptr;
}

}  // namespace erasefx::hosting
