// Sequence mode, shared by the picture and the sound elements: the two
// inputs are two clips played one after the other, each from its own time
// 0, and the second input's time 0 is output time `start`. The element
// places the second clip itself instead of a pad offset, so a seek reaches
// each clip at its own time: a seek to output position P asks the first
// clip for P and the second for P - start (from its beginning while P is
// before `start`), and the second clip's segment is moved so that its own
// position s plays at output position start + s.
#pragma once

#include <gst/base/gstaggregator.h>
#include <gst/gst.h>

namespace erasefx::gstreamer {

// The seek the second clip gets for `seek` (an output seek): its positions
// moved back by `start`, none below 0, with the seek's flags and sequence
// number. Returns a new reference, or null when `seek` is not a forward
// seek in time.
GstEvent* SecondClipSeek(GstEvent* seek, GstClockTime start);

// The second clip's `segment` event placed on the output's timeline:
// its own start position plays at output position start + that position.
// Returns a new reference, or null when `segment` is not a forward segment
// in time.
GstEvent* SecondClipSegment(GstEvent* segment, const GstSegment& output,
                            GstClockTime start);

// Hands `seek` (an output seek arriving at `aggregator`'s source pad) to
// the base class's handler `forward`, which sends it to every input's
// upstream; the second input's upstream gets SecondClipSeek of it on the way.
gboolean ForwardSequenceSeek(GstAggregator* aggregator, GstPad* second,
                             GstEvent* seek, GstClockTime start,
                             gboolean (*forward)(GstAggregator*, GstEvent*));

// The output's segment, read under the object lock.
GstSegment OutputSegment(GstAggregator* aggregator);

}  // namespace erasefx::gstreamer
