// What a splice joins: its clips, each with optional in and out points, and
// at each junction a transition, its duration, ease and offset; from the
// command line or from an edit list file (JSON).
#pragma once

#include <string>
#include <vector>

#include "cli/commands.h"
#include "host_layer/errors.h"

namespace erasefx::cli {

// One entry per clip (ins and outs "" when not given) and one per junction
// (offsets "" when not given), as text still to be read at the clips' rate.
struct EditList {
  std::vector<std::string> clips, ins, outs;
  std::vector<std::string> transitions, overlaps, offsets, eases;
  // Each value's name in messages, in the words of its source: "--overlap"
  // on the command line, "list.json: junctions[0].duration" in a list.
  std::vector<std::string> inNames, outNames, overlapNames, offsetNames;
  // The same for a list's transitions and eases; "" for the command line's,
  // whose messages name them already.
  std::vector<std::string> transitionNames, easeNames;
};

// The splice's edit list: --edl's file, with the command line's junction
// options as defaults for what a junction leaves out, or the clips and
// junction options of the command line. Throws UsageError for a malformed
// list (an unknown key, naming its place: clips[0].start; a value of the
// wrong type; a file name with a NUL) or an option given neither once nor
// once per junction.
EditList EditListOf(const SpliceOptions& options);

// Runs `read` on the value named `name`, putting the name before its
// message when it has one.
template <class Read>
auto NamedValue(const std::string& name, Read read) {
  try {
    return read();
  } catch (const hosting::UsageError& error) {
    if (name.empty()) throw;
    throw hosting::UsageError(name + ": " + error.what());
  }
}

}  // namespace erasefx::cli
