/*
 * Pad requests and releases touch the element's two slots only under its object lock, while the
 * base class is called with that lock released. The event functions check the event's type first,
 * take the settings only for a seek or a segment, and hand one event on to the base class.
 */
#include "gstreamer/inputs.h"

#include <string>

#include "gstreamer/sequence.h"
#include "gstreamer/settings.h"

namespace erasefx::gstreamer {

GstPad* RequestInput(GstElement* element, GstPad* inputs[2], GstElementClass* parent,
                     GstPadTemplate* templ, const gchar* name, const GstCaps* caps) {
  GST_OBJECT_LOCK(element);
  const bool taken[2] = {inputs[0] != nullptr, inputs[1] != nullptr};
  // The object lock is not recursive and adding a pad to an element takes it, so it must be free
  // before request_new_pad.
  GST_OBJECT_UNLOCK(element);
  std::string why;
  const int wanted = ChooseInput(name, taken, &why);
  if (wanted < 0) {
    RefusePad(element, why);
    return nullptr;
  }
  // The pad is named after its slot even when the caller gave no name: with sink_0 taken, a null
  // name makes sink_1.
  const std::string padName = "sink_" + std::to_string(wanted);
  GstPad* pad = parent->request_new_pad(element, templ, padName.c_str(), caps);
  if (pad == nullptr) return nullptr;
  GST_OBJECT_LOCK(element);
  inputs[wanted] = pad;
  GST_OBJECT_UNLOCK(element);
  return pad;
}

void ForgetInput(GstElement* element, GstPad* inputs[2], GstPad* pad) {
  GST_OBJECT_LOCK(element);
  for (int index = 0; index < 2; ++index)
    if (inputs[index] == pad) inputs[index] = nullptr;
  GST_OBJECT_UNLOCK(element);
}

SequenceSettings::SequenceSettings(bool on, GstClockTime start, GstPad* second)
    : on_(on), start_(start), second_(second) {
  if (second_ != nullptr) gst_object_ref(second_);
}

SequenceSettings::SequenceSettings(SequenceSettings&& other) noexcept
    : on_(other.on_), start_(other.start_), second_(other.second_) {
  // Leaves the moved-from value without a reference, so the pad is unreferenced once.
  other.second_ = nullptr;
}

SequenceSettings::~SequenceSettings() {
  if (second_ != nullptr) gst_object_unref(second_);
}

gboolean SequenceSrcEvent(GstAggregator* aggregator, GstEvent* event,
                          TakeSequenceFn take, GstAggregatorClass* parent) {
  if (GST_EVENT_TYPE(event) != GST_EVENT_SEEK)
    return parent->src_event(aggregator, event);
  const SequenceSettings sequence = take(aggregator);
  if (!sequence.on()) return parent->src_event(aggregator, event);
  return ForwardSequenceSeek(aggregator, sequence.second(), event, sequence.start(),
                             parent->src_event);
}

gboolean SequenceSinkEvent(GstAggregator* aggregator, GstAggregatorPad* pad,
                           GstEvent* event, TakeSequenceFn take,
                           GstAggregatorClass* parent) {
  if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
    const SequenceSettings sequence = take(aggregator);
    if (sequence.on() && GST_PAD(pad) == sequence.second()) {
      // On null the original segment goes on unchanged; otherwise its reference is dropped here,
      // because the handler takes over only the replacement.
      if (GstEvent* placed = SecondClipSegment(event, OutputSegment(aggregator),
                                               sequence.start())) {
        gst_event_unref(event);
        event = placed;
      }
    }
  }
  return parent->sink_event(aggregator, pad, event);
}

}  // namespace erasefx::gstreamer
