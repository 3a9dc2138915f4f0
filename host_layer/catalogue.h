// What the command knows of this library's own transitions, taken from the
// one list of them: a sentence on each, how its two renderers differ, and
// the traits that decide how its frames may be spread over threads.
#pragma once

#include <string>

namespace erasefx::hosting {

struct TransitionNotes {
  const char* name;
  const char* identifier;
  bool rowOrderFree;    // the packed renderer draws the same picture either way up
  bool parallelPacked;  // the packed renderer runs on OpenCV's workers
  bool drawsRandom;     // a renderer draws from the per-thread generator
  const char* description;
  const char* renderers;
};

// The notes of the record with this identifier, or null for a transition
// of another library.
const TransitionNotes* FindNotes(const std::string& identifier);

}  // namespace erasefx::hosting
