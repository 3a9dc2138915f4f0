// What a splice joins: its clips, each with optional in and out points, and
// at each junction a transition, its duration, ease and offset; from the
// command line or from an edit list file (JSON).
#pragma once

#include <string>
#include <vector>

#include "cli/commands.h"

namespace erasefx::cli {

// One entry per clip (ins and outs "" when not given) and one per junction
// (offsets "" when not given), as text still to be read at the clips' rate.
struct EditList {
  std::vector<std::string> clips, ins, outs;
  std::vector<std::string> transitions, overlaps, offsets, eases;
};

// The splice's edit list: --edl's file, with the command line's junction
// options as defaults for what a junction leaves out, or the clips and
// junction options of the command line. Throws UsageError for a malformed
// list or an option given neither once nor once per junction.
EditList EditListOf(const SpliceOptions& options);

}  // namespace erasefx::cli
