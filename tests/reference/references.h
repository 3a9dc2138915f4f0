// The plain reference of every renderer: for each row of
// transitions/transitions.def, Reference<Symbol>Planar and
// Reference<Symbol>Packed, defined in tests/reference/<file>_reference.cpp
// and written sample by sample as the rule reads. The sweep names them from
// the same list, so a transition without its reference does not build.
//
// A transition that draws from the runtime's random generator (its
// drawsRandom column) takes the generator its renderer's thread would draw
// from, in the state that thread starts in.
#pragma once

#include "interface/records.h"
#include "tests/reference/reference_support.h"

#define ERASEFX_REFERENCES_false(Symbol)                                            \
  void Reference##Symbol##Planar(YuvFrame* out, const YuvFrame* from,               \
                                 const YuvFrame* to, const TransParams* params);    \
  void Reference##Symbol##Packed(ImageHandle out, ImageHandle from, ImageHandle to, \
                                 const TransParams* params);
#define ERASEFX_REFERENCES_true(Symbol)                                             \
  void Reference##Symbol##Planar(YuvFrame* out, const YuvFrame* from,               \
                                 const YuvFrame* to, const TransParams* params,     \
                                 RuntimeGenerator* generator);                      \
  void Reference##Symbol##Packed(ImageHandle out, ImageHandle from, ImageHandle to, \
                                 const TransParams* params,                         \
                                 RuntimeGenerator* generator);

namespace erasefx::reference {

#define ERASEFX_TRANSITION(Symbol, file, name, identifier, rowOrderFree,        \
                           parallelPacked, drawsRandom, description, renderers) \
  ERASEFX_REFERENCES_##drawsRandom(Symbol)
#include "transitions/transitions.def"
#undef ERASEFX_TRANSITION

}  // namespace erasefx::reference

#undef ERASEFX_REFERENCES_false
#undef ERASEFX_REFERENCES_true
