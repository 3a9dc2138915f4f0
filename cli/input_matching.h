// Bringing the inputs together: the second to the first's size, rate and
// colour when --fit or --fps asks (said), a mismatch refused otherwise;
// one colour conversion for all; the header of what is written.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/frame_source.h"
#include "host_layer/y4m.h"

namespace erasefx::cli {

// The clip header for what we write: the rate and aspect of the first input
// that is a clip, and the range of the codes drawn.
hosting::Y4mStream OutputStream(const FrameSource& a, const FrameSource& b);

// Rates (and pixel aspects) as y4m writes them, "30:1" and "60:2" alike.
bool SameRate(const std::string& a, const std::string& b);

// Brings the second input to the first's size, frame rate and colour when
// --fit or --fps asks for it, and says so; refuses a mismatch otherwise,
// naming both values and the option that converts. `second` may be opened
// anew from `secondPath`.
void MatchInputs(const FrameSource& first, std::unique_ptr<FrameSource>& second,
                 const std::string& secondPath, const MediaOptions& media);

// Both inputs are read with the matrix and range of the clips' tags: BT.709
// for HD material, BT.601 for pictures and everything else; full range for
// full-range clips, limited otherwise.
void ChooseColour(const std::vector<FrameSource*>& inputs);

}  // namespace erasefx::cli
