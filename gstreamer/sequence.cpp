#include "gstreamer/sequence.h"

namespace erasefx::gstreamer {
namespace {

GstClockTime Before(GstClockTime position, GstClockTime start) {
  return position > start ? position - start : 0;
}

// What the probe on the second clip's upstream pad rewrites: the seek of
// this sequence number, by this start.
struct SeekRewrite {
  guint32 seqnum;
  GstClockTime start;
};

GstPadProbeReturn RewriteSeek(GstPad*, GstPadProbeInfo* info, gpointer data) {
  const auto* rewrite = static_cast<const SeekRewrite*>(data);
  GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
  if (GST_EVENT_TYPE(event) != GST_EVENT_SEEK ||
      gst_event_get_seqnum(event) != rewrite->seqnum)
    return GST_PAD_PROBE_OK;
  if (GstEvent* moved = SecondClipSeek(event, rewrite->start)) {
    gst_event_unref(event);
    GST_PAD_PROBE_INFO_DATA(info) = moved;
  }
  return GST_PAD_PROBE_OK;
}

}  // namespace

GstEvent* SecondClipSeek(GstEvent* seek, GstClockTime start) {
  gdouble rate;
  GstFormat format;
  GstSeekFlags flags;
  GstSeekType startType, stopType;
  gint64 from, to;
  gst_event_parse_seek(seek, &rate, &format, &flags, &startType, &from, &stopType,
                       &to);
  if (format != GST_FORMAT_TIME || rate <= 0) return nullptr;
  if (startType == GST_SEEK_TYPE_SET && from >= 0)
    from = gint64(Before(GstClockTime(from), start));
  // A stop before the second clip begins leaves it nothing to play; it is
  // asked for its whole length, which the output's stop cuts anyway.
  if (stopType == GST_SEEK_TYPE_SET && to >= 0) {
    if (GstClockTime(to) > start) to = gint64(GstClockTime(to) - start);
    else stopType = GST_SEEK_TYPE_NONE, to = -1;
  }
  GstEvent* moved =
      gst_event_new_seek(rate, format, flags, startType, from, stopType, to);
  gst_event_set_seqnum(moved, gst_event_get_seqnum(seek));
  return moved;
}

GstEvent* SecondClipSegment(GstEvent* segment, const GstSegment& output,
                            GstClockTime start) {
  const GstSegment* own = nullptr;
  gst_event_parse_segment(segment, &own);
  if (own->format != GST_FORMAT_TIME || own->rate <= 0 ||
      output.format != GST_FORMAT_TIME)
    return nullptr;
  // Running time runs from `base` at the segment's start (plus its offset),
  // which is to play when the output reaches `start` + that position.
  GstSegment placed = *own;
  const GstClockTime first = own->start + own->offset;
  guint64 running = 0;
  if (gst_segment_to_running_time_full(&output, GST_FORMAT_TIME, first + start,
                                       &running) < 0)
    running = 0;
  placed.base = running;
  GstEvent* moved = gst_event_new_segment(&placed);
  gst_event_set_seqnum(moved, gst_event_get_seqnum(segment));
  return moved;
}

gboolean ForwardSequenceSeek(GstAggregator* aggregator, GstPad* second,
                             GstEvent* seek, GstClockTime start,
                             gboolean (*forward)(GstAggregator*, GstEvent*)) {
  GstPad* peer = second != nullptr ? gst_pad_get_peer(second) : nullptr;
  if (peer == nullptr) return forward(aggregator, seek);
  SeekRewrite rewrite = {gst_event_get_seqnum(seek), start};
  // The base class sends the seek upstream from this thread, before it
  // returns, so the probe lives just as long as the call.
  const gulong probe = gst_pad_add_probe(peer, GST_PAD_PROBE_TYPE_EVENT_UPSTREAM,
                                         RewriteSeek, &rewrite, nullptr);
  const gboolean result = forward(aggregator, seek);
  gst_pad_remove_probe(peer, probe);
  gst_object_unref(peer);
  return result;
}

GstSegment OutputSegment(GstAggregator* aggregator) {
  GST_OBJECT_LOCK(aggregator);
  const GstSegment segment =
      GST_AGGREGATOR_PAD(GST_AGGREGATOR_SRC_PAD(aggregator))->segment;
  GST_OBJECT_UNLOCK(aggregator);
  return segment;
}

}  // namespace erasefx::gstreamer
