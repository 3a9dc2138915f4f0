// Doubles to counts in the hosts: frame numbers, seconds left, picture
// sizes. They go through the plug-in's own saturating rule, so a host and a
// renderer round a value alike and no conversion is left undefined.
#pragma once

#include "frame/counts.h"

namespace erasefx::hosting {

using erasefx::ToCount;
using erasefx::TruncToInt32;

}  // namespace erasefx::hosting
