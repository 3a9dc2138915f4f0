// The two inputs both elements have, sink_0 and sink_1: their pad
// requests and releases, and the events sequence mode rewrites on their way.
// Each element keeps its inputs as two pad pointers under its object lock
// and hands them, with its base class's handlers, to these functions, so
// the picture and the sound take pads and seeks alike.
#pragma once

#include <gst/base/gstaggregator.h>
#include <gst/gst.h>

namespace erasefx::gstreamer {

// A pad request for `name` (sink_0, sink_1, or the first free input when
// null): the pad the base class's `request` makes, kept in `inputs` under
// `element`'s object lock. Null when the request is refused (said, naming
// why, as RefusePad says it) or the base class makes none.
GstPad* RequestInput(GstElement* element, GstPad* inputs[2], GstElementClass* parent,
                     GstPadTemplate* templ, const gchar* name, const GstCaps* caps);

// Forgets `pad` before the base class releases it.
void ForgetInput(GstElement* element, GstPad* inputs[2], GstPad* pad);

// Sequence mode's settings at one moment, as an element reads them under
// its object lock, with a reference to the second input (none when it has
// not been requested) that lives as long as this value.
class SequenceSettings {
 public:
  SequenceSettings(bool on, GstClockTime start, GstPad* second);
  SequenceSettings(SequenceSettings&& other) noexcept;
  SequenceSettings(const SequenceSettings&) = delete;
  SequenceSettings& operator=(const SequenceSettings&) = delete;
  SequenceSettings& operator=(SequenceSettings&&) = delete;
  ~SequenceSettings();

  bool on() const { return on_; }
  GstClockTime start() const { return start_; }
  GstPad* second() const { return second_; }

 private:
  bool on_;
  GstClockTime start_;
  GstPad* second_;  // a reference, or null
};

// How an element reads its sequence settings.
using TakeSequenceFn = SequenceSettings (*)(GstAggregator* aggregator);

// The source pad's events: in sequence mode a seek reaches the second
// clip moved back by `start` (ForwardSequenceSeek); everything else goes
// to `parent`'s handler as it is.
gboolean SequenceSrcEvent(GstAggregator* aggregator, GstEvent* event,
                          TakeSequenceFn take, GstAggregatorClass* parent);

// A sink pad's events: in sequence mode the second clip's segment is
// placed on the output's timeline (SecondClipSegment) before `parent`'s
// handler takes it.
gboolean SequenceSinkEvent(GstAggregator* aggregator, GstAggregatorPad* pad,
                           GstEvent* event, TakeSequenceFn take,
                           GstAggregatorClass* parent);

}  // namespace erasefx::gstreamer
