// The element is a video aggregator: the base class picks, for every output
// frame, the frame of each input that covers its time, and this element
// draws the output from the two. The inputs must agree in format, size and
// rate; the output has the same. I420 is drawn by the planar renderer and
// the 4-byte formats by the packed one, with no conversion either way.
#include "gstreamer/element.h"

#include <gst/video/gstvideoaggregator.h>
#include <gst/video/video.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "gstreamer/caps.h"
#include "gstreamer/frames.h"
#include "gstreamer/inputs.h"
#include "gstreamer/library.h"
#include "gstreamer/settings.h"
#include "gstreamer/timeline.h"
#include "host_layer/errors.h"
#include "host_layer/timing.h"

namespace erasefx::gstreamer {
namespace {

GST_DEBUG_CATEGORY_STATIC(debug_category);
#define GST_CAT_DEFAULT debug_category

constexpr const char* kDefaultTransition = "Erase";
constexpr guint64 kDefaultDuration = GST_SECOND;

enum Property {
  kPropertyNone,
  kPropertyTransition,
  kPropertyStart,
  kPropertyDuration,
  kPropertyProgress,
  kPropertyEase,
  kPropertyRenderer,
  kPropertySequence,
  kPropertyCount,
};

// The state behind the GObject, built and destroyed with it. Settings are
// read and written under the object lock; the rest belongs to the
// streaming thread.
struct State {
  std::string transitionName = kDefaultTransition;
  const hosting::Transition* transition = nullptr;
  std::string libraryError;  // why there is no transition at all
  Timeline timeline = {0, kDefaultDuration, 0.0, hosting::Ease::kLinear};
  Renderer renderer = Renderer::kAuto;
  bool sequence = false;
  // Why a value set before the start was refused, by property: the element
  // does not start while one is.
  std::string refused[kPropertyCount];
  GstPad* inputs[2] = {nullptr, nullptr};  // sink_0 and sink_1, not owned
  bool missingSaid[2] = {false, false};    // an input without frames was named
  FrameDrawer drawer;
};

}  // namespace

struct GstErasefx {
  GstVideoAggregator parent;
  // GObject allocates the instance as zeroed memory and runs no C++ constructors, so the C++
  // members live in a State that InitInstance creates and Finalize deletes.
  State* state;
};

struct GstErasefxClass {
  GstVideoAggregatorClass parent_class;
};

namespace {

// Declared ahead because the cast macro below calls it, while its definition needs InitClass and
// InitInstance from further down.
GType ErasefxType();
#define GST_ERASEFX(object) \
  (G_TYPE_CHECK_INSTANCE_CAST((object), ErasefxType(), GstErasefx))

// Set once in InitClass; the overrides go through it to reach the base class's version of a
// method.
gpointer parent_class = nullptr;

GstElementClass* ParentElementClass() { return GST_ELEMENT_CLASS(parent_class); }

GstAggregatorClass* ParentAggregatorClass() {
  return GST_AGGREGATOR_CLASS(parent_class);
}

// ---- enumerations ----------------------------------------------------------

GType RendererType() {
  // GLib keeps the pointer to this table instead of copying it, so it must be static. The all-null
  // last entry ends it; kAuto may also have the value 0 because the end is recognised by the null
  // name.
  static const GEnumValue values[] = {
      {int(Renderer::kAuto), "planar for I420, packed for BGRA, BGRx and RGBA",
       "auto"},
      {int(Renderer::kPlanar), "the planar renderer, on I420", "planar"},
      {int(Renderer::kPacked), "the packed renderer, on BGRA, BGRx or RGBA",
       "packed"},
      {0, nullptr, nullptr},
  };
  static const GType type = g_enum_register_static("GstErasefxRenderer", values);
  return type;
}

// ---- properties ------------------------------------------------------------

// What gst-inspect shows of `transition`: how to name one, and the names.
const char* TransitionBlurb() {
  // Built once and kept, because the property is installed with G_PARAM_STATIC_STRINGS and GObject
  // then stores only the pointer. The first call also asks for the plugin library; if there is
  // none, the reason becomes part of the text.
  static const std::string blurb = [] {
    std::string text =
        "The transition, by its name or its index (any case; blanks, "
        "underscores and hyphens alike):";
    const hosting::PluginLibrary* library = Library();
    if (library == nullptr) return text + " none, " + LibraryError();
    // A blank before the first entry and a comma before the later ones give a list such as ": 0 A,
    // 1 B".
    const char* separator = " ";
    for (const hosting::Transition& t : library->transitions()) {
      text += separator + std::to_string(t.index) + " " + t.name;
      separator = ", ";
    }
    return text;
  }();
  return blurb.c_str();
}

// The transition `name` names, or why none: an unknown name or a library
// that did not load.
const hosting::Transition* FindTransition(const std::string& name,
                                          std::string* why) {
  const hosting::PluginLibrary* library = Library();
  if (library == nullptr) {
    *why = LibraryError();
    return nullptr;
  }
  try {
    return &library->Find(name);
  } catch (const hosting::UsageError& refusal) {
    *why = refusal.what();  // the host layer's wording
    return nullptr;
  }
}

const char* EnumNick(GType type, int value) {
  GEnumClass* klass = static_cast<GEnumClass*>(g_type_class_ref(type));
  const GEnumValue* entry = g_enum_get_value(klass, value);
  const char* nick = entry != nullptr ? entry->value_nick : "?";
  g_type_class_unref(klass);
  return nick;
}

// Takes `value` for property `id`, or says why not (and keeps what there
// is); under the object lock.
std::string Apply(State& state, guint id, const GValue* value, bool running) {
  switch (id) {
    case kPropertyTransition: {
      const char* text = g_value_get_string(value);
      const std::string name = text ? text : "";
      std::string why;
      const hosting::Transition* found = FindTransition(name, &why);
      if (found == nullptr) return why;
      state.transitionName = name;
      state.transition = found;
      return "";
    }
    case kPropertyStart: {
      const guint64 start = g_value_get_uint64(value);
      std::string why = TimeRefusal("start", start);
      // In sequence mode `start` also places sink_1, whose segment is set.
      if (why.empty() && running && state.sequence && start != state.timeline.start)
        why = SequenceStartFixed(start);
      if (why.empty()) state.timeline.start = start;
      return why;
    }
    case kPropertyDuration: {
      const guint64 duration = g_value_get_uint64(value);
      std::string why = TimeRefusal("duration", duration);
      if (why.empty()) state.timeline.duration = duration;
      return why;
    }
    case kPropertyProgress: {
      const double progress = g_value_get_double(value);
      std::string why = FractionRefusal("progress", progress);
      if (why.empty()) state.timeline.progress = progress;
      return why;
    }
    case kPropertyEase:
      state.timeline.ease = EaseAt(g_value_get_enum(value));
      return "";
    case kPropertyRenderer: {
      // The renderer narrows the formats the pads take, which are agreed
      // before the start.
      const auto renderer = static_cast<Renderer>(g_value_get_enum(value));
      if (running && renderer != state.renderer)
        return NotWhileRunning("renderer", EnumNick(RendererType(), int(renderer)));
      state.renderer = renderer;
      return "";
    }
    case kPropertySequence: {
      const bool sequence = g_value_get_boolean(value);
      if (running && sequence != state.sequence)
        return NotWhileRunning("sequence", sequence ? "true" : "false");
      state.sequence = sequence;
      return "";
    }
    default: return "";
  }
}

// What property `id` holds now, for a refusal's message; under the lock.
std::string Held(const State& state, guint id) {
  switch (id) {
    case kPropertyTransition: return state.transitionName;
    case kPropertyStart: return std::to_string(state.timeline.start) + " ns";
    case kPropertyDuration: return std::to_string(state.timeline.duration) + " ns";
    case kPropertyProgress: {
      char text[32];
      std::snprintf(text, sizeof(text), "%g", state.timeline.progress);
      return text;
    }
    case kPropertyRenderer: return EnumNick(RendererType(), int(state.renderer));
    case kPropertySequence: return state.sequence ? "true" : "false";
    default: return "";
  }
}

// A value the element refuses is not taken. Before the start the reason is
// kept and the element does not start, naming it; while it runs a warning
// names it and the element goes on with the value it has, which reads back.
void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* param) {
  if (id == kPropertyNone || id >= kPropertyCount) {
    G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, param);
    return;
  }
  GstErasefx* self = GST_ERASEFX(object);
  State& state = *self->state;
  GST_OBJECT_LOCK(self);
  const bool running = Running(GST_ELEMENT(self));
  std::string refusal = Apply(state, id, value, running);
  if (!running) state.refused[id] = refusal;
  if (running && !refusal.empty())
    refusal += "; " + std::string(param->name) + " stays " + Held(state, id);
  GST_OBJECT_UNLOCK(self);
  if (running && !refusal.empty())
    GST_ELEMENT_WARNING(self, LIBRARY, SETTINGS, ("%s", refusal.c_str()), (nullptr));
}

void GetProperty(GObject* object, guint id, GValue* value, GParamSpec* param) {
  GstErasefx* self = GST_ERASEFX(object);
  const State& state = *self->state;
  GST_OBJECT_LOCK(self);
  switch (id) {
    case kPropertyTransition:
      g_value_set_string(value, state.transitionName.c_str());
      break;
    case kPropertyStart: g_value_set_uint64(value, state.timeline.start); break;
    case kPropertyDuration:
      g_value_set_uint64(value, state.timeline.duration);
      break;
    case kPropertyProgress:
      g_value_set_double(value, state.timeline.progress);
      break;
    case kPropertyEase:
      g_value_set_enum(value, EaseIndex(state.timeline.ease));
      break;
    case kPropertyRenderer: g_value_set_enum(value, int(state.renderer)); break;
    case kPropertySequence: g_value_set_boolean(value, state.sequence); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, param); break;
  }
  GST_OBJECT_UNLOCK(self);
}

void InstallProperties(GObjectClass* object) {
  const auto flags = GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS |
                                 GST_PARAM_MUTABLE_PLAYING);
  const auto controllable = GParamFlags(flags | GST_PARAM_CONTROLLABLE);
  const auto beforeStart = GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS |
                                       GST_PARAM_MUTABLE_READY);
  g_object_class_install_property(object, kPropertyTransition,
                                  g_param_spec_string("transition", "Transition",
                                                      TransitionBlurb(),
                                                      kDefaultTransition, flags));
  g_object_class_install_property(
      object, kPropertyStart,
      TimeParam("start", "Start",
                "Stream time (ns) where the transition begins: before it the "
                "first input (sink_0) passes; in sequence mode also where "
                "sink_1's own time 0 plays",
                0, controllable));
  g_object_class_install_property(
      object, kPropertyDuration,
      TimeParam("duration", "Duration",
                "Length of the transition (ns of stream time); from start + "
                "duration on the second input (sink_1) passes. 0: the "
                "progress property sets the position",
                kDefaultDuration, controllable));
  g_object_class_install_property(
      object, kPropertyProgress,
      FractionParam("progress", "Progress",
                    "How far the transition has gone, 0 (first input) to 1 "
                    "(second), when duration is 0",
                    0.0, controllable));
  g_object_class_install_property(
      object, kPropertyEase,
      g_param_spec_enum("ease", "Ease",
                        "The easing of the progress, as the erasefx command's "
                        "--ease",
                        EaseType(), 0, controllable));
  g_object_class_install_property(
      object, kPropertyRenderer,
      g_param_spec_enum("renderer", "Renderer",
                        "Which of the transition's two renderers draws; planar "
                        "and packed narrow the formats the pads accept",
                        RendererType(), int(Renderer::kAuto), beforeStart));
  g_object_class_install_property(
      object, kPropertySequence,
      g_param_spec_boolean(
          "sequence", "Sequence",
          "Two clips one after the other: sink_1's own time 0 plays at "
          "start, so seeks reach each clip at its own time (no pad offset), "
          "and the junction is drawn frame by frame as the erasefx command's "
          "splice draws it",
          FALSE, beforeStart));
}

// ---- pads ------------------------------------------------------------------

GstPad* RequestNewPad(GstElement* element, GstPadTemplate* templ, const gchar* name,
                      const GstCaps* caps) {
  GstErasefx* self = GST_ERASEFX(element);
  GstPad* pad = RequestInput(element, self->state->inputs, ParentElementClass(),
                             templ, name, caps);
  if (pad == nullptr) return nullptr;
  // A clip that ends early holds its last frame until both have ended, so a
  // transition over the end of the first clip still has a picture of it.
  g_object_set(pad, "repeat-after-eos", TRUE, nullptr);
  gst_child_proxy_child_added(GST_CHILD_PROXY(self), G_OBJECT(pad),
                              GST_OBJECT_NAME(pad));
  return pad;
}

void ReleasePad(GstElement* element, GstPad* pad) {
  GstErasefx* self = GST_ERASEFX(element);
  ForgetInput(element, self->state->inputs, pad);
  gst_child_proxy_child_removed(GST_CHILD_PROXY(self), G_OBJECT(pad),
                                GST_OBJECT_NAME(pad));
  ParentElementClass()->release_pad(element, pad);
}

// The video description of input `index`, when it has one.
bool InputInfo(GstErasefx* self, int index, GstVideoInfo* info) {
  bool known = false;
  GST_OBJECT_LOCK(self);
  if (GstPad* pad = self->state->inputs[index]) {
    // A pad that has not received caps yet has no usable format. The function then returns false
    // and leaves `info` untouched, so callers must test the result before reading it.
    const GstVideoInfo& padInfo = GST_VIDEO_AGGREGATOR_PAD(pad)->info;
    if (padInfo.finfo != nullptr &&
        GST_VIDEO_INFO_FORMAT(&padInfo) != GST_VIDEO_FORMAT_UNKNOWN) {
      *info = padInfo;
      known = true;
    }
  }
  GST_OBJECT_UNLOCK(self);
  return known;
}

Renderer CurrentRenderer(GstErasefx* self) {
  GST_OBJECT_LOCK(self);
  const Renderer renderer = self->state->renderer;
  GST_OBJECT_UNLOCK(self);
  return renderer;
}

// The formats the other input has, or else can have: its negotiated
// format, or what its upstream can give.
GstCaps* OtherInputFormats(GstErasefx* self, GstPad* pad, GstCaps* allowed) {
  const int other = pad == self->state->inputs[0] ? 1 : 0;
  GstVideoInfo info;
  // Once the other input has negotiated, its format is settled, and this input is held to that one
  // format.
  if (InputInfo(self, other, &info))
    return gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING,
                               GST_VIDEO_INFO_NAME(&info), nullptr);
  GST_OBJECT_LOCK(self);
  GstPad* otherPad = self->state->inputs[other];
  // The reference keeps the pad alive through the query below. The query runs without the lock
  // because it travels through upstream elements and may take long or come back to this one.
  if (otherPad != nullptr) gst_object_ref(otherPad);
  GST_OBJECT_UNLOCK(self);
  // Null tells InputCaps that there is no second input to agree with, so nothing is narrowed.
  if (otherPad == nullptr) return nullptr;
  // With no peer linked, GStreamer returns the filter, here `allowed`, which leaves the formats as
  // wide as before.
  GstCaps* upstream = gst_pad_peer_query_caps(otherPad, allowed);
  gst_object_unref(otherPad);
  return upstream;
}

// What an input may offer: the renderer's formats that downstream takes, at
// any size and rate (a mismatch is refused with both values named once the
// caps are known), narrowed to the other input's format when it has one or
// to the formats its upstream can give, so that a converter upstream turns
// both inputs into one format. (A converter chooses by its own input, not
// by the order of what it is offered.)
GstCaps* InputCaps(GstErasefx* self, GstPad* pad, GstCaps* filter) {
  // Ours until the unref below; it has to outlive OtherInputFormats, which passes it on as the
  // query filter.
  GstCaps* allowed = RendererCaps(CurrentRenderer(self));
  GstCaps* caps =
      FormatsOnly(gst_pad_peer_query_caps(GST_AGGREGATOR_SRC_PAD(self), nullptr));
  // Narrowed takes the downstream caps and leaves `allowed` alone, so overwriting `caps` leaks
  // nothing. With `allowed` first, the result follows the renderer's order, I420 before the packed
  // formats.
  caps = Narrowed(allowed, caps);
  if (GstCaps* formats = OtherInputFormats(self, pad, allowed)) {
    GstCaps* same = Narrowed(caps, FormatsOnly(formats));
    // If the two inputs share no format, the wider set is offered rather than nothing. For
    // example, with I420 on the other input and downstream taking only BGRA, this input is still
    // offered BGRA.
    if (gst_caps_is_empty(same)) {
      gst_caps_unref(same);
    } else {
      gst_caps_unref(caps);
      caps = same;
    }
  }
  gst_caps_unref(allowed);
  if (filter != nullptr) {
    // Not done with Narrowed, which would release `filter`; that reference belongs to the query.
    GstCaps* filtered =
        gst_caps_intersect_full(caps, filter, GST_CAPS_INTERSECT_FIRST);
    gst_caps_unref(caps);
    caps = filtered;
  }
  return caps;
}

gboolean SinkQuery(GstAggregator* aggregator, GstAggregatorPad* pad,
                   GstQuery* query) {
  GstErasefx* self = GST_ERASEFX(aggregator);
  switch (GST_QUERY_TYPE(query)) {
    case GST_QUERY_CAPS: {
      GstCaps* filter = nullptr;
      gst_query_parse_caps(query, &filter);
      GstCaps* caps = InputCaps(self, GST_PAD(pad), filter);
      gst_query_set_caps_result(query, caps);
      // The query holds its own reference to the result, so ours is dropped.
      gst_caps_unref(caps);
      return TRUE;
    }
    case GST_QUERY_ACCEPT_CAPS: {
      GstCaps* offered = nullptr;
      gst_query_parse_accept_caps(query, &offered);
      // Uses the same function as the caps query, so that what is accepted follows from what is
      // offered. The offered caps must lie wholly inside that set; overlapping it is not enough.
      GstCaps* caps = InputCaps(self, GST_PAD(pad), nullptr);
      gst_query_set_accept_caps_result(query, gst_caps_is_subset(offered, caps));
      gst_caps_unref(caps);
      // TRUE means only that the query was answered; whether the caps are accepted is in the
      // result set on it.
      return TRUE;
    }
    default: return ParentAggregatorClass()->sink_query(aggregator, pad, query);
  }
}

// ---- negotiation -----------------------------------------------------------

// The output has the inputs' format, size and rate, and takes the first
// input's colour description.
GstFlowReturn UpdateSrcCaps(GstAggregator* aggregator, GstCaps* downstream,
                            GstCaps** result) {
  GstErasefx* self = GST_ERASEFX(aggregator);
  GstVideoInfo first, second;
  const bool haveFirst = InputInfo(self, 0, &first);
  const bool haveSecond = InputInfo(self, 1, &second);
  if (!haveFirst && !haveSecond) return GST_AGGREGATOR_FLOW_NEED_DATA;
  // Refused before any caps are formed: an output at 0/1 would leave the
  // base class without a frame duration (and print its own assertions).
  for (int index = 0; index < 2; ++index) {
    if (!(index == 0 ? haveFirst : haveSecond)) continue;
    const std::string untimed = UntimedRate(index == 0 ? first : second, index);
    if (!untimed.empty()) {
      GST_ELEMENT_ERROR(self, CORE, NEGOTIATION, ("%s", untimed.c_str()), (nullptr));
      return GST_FLOW_NOT_NEGOTIATED;
    }
  }
  if (haveFirst && haveSecond) {
    const std::string mismatch = Mismatch(first, second);
    if (!mismatch.empty()) {
      GST_ELEMENT_ERROR(self, CORE, NEGOTIATION, ("%s", mismatch.c_str()),
                        (nullptr));
      return GST_FLOW_NOT_NEGOTIATED;
    }
  }
  GstCaps* wanted = gst_video_info_to_caps(haveFirst ? &first : &second);
  *result = gst_caps_intersect(wanted, downstream);
  if (gst_caps_is_empty(*result)) {
    gchar* text = gst_caps_to_string(wanted);
    GST_ELEMENT_ERROR(self, CORE, NEGOTIATION,
                      ("downstream does not take the inputs' %s", text), (nullptr));
    g_free(text);
    gst_caps_unref(wanted);
    gst_caps_replace(result, nullptr);
    return GST_FLOW_NOT_NEGOTIATED;
  }
  gst_caps_unref(wanted);
  return GST_FLOW_OK;
}

// ---- drawing ---------------------------------------------------------------

struct Frame {
  const GstVideoFrame* picture = nullptr;  // null: no frame at this time
  bool ended = true;                       // no more frames will come
};

Frame InputFrame(GstErasefx* self, int index) {
  Frame frame;
  GST_OBJECT_LOCK(self);
  GstPad* pad = self->state->inputs[index];
  if (pad != nullptr) gst_object_ref(pad);
  GST_OBJECT_UNLOCK(self);
  if (pad == nullptr) return frame;
  // The picture is borrowed from the pad and is valid only during the current aggregate_frames
  // call, so it must not be stored beyond it.
  frame.picture =
      gst_video_aggregator_pad_get_prepared_frame(GST_VIDEO_AGGREGATOR_PAD(pad));
  frame.ended = gst_aggregator_pad_is_eos(GST_AGGREGATOR_PAD(pad));
  gst_object_unref(pad);
  return frame;
}

struct Snapshot {
  const hosting::Transition* transition = nullptr;
  std::string error;  // why the element cannot draw: a refused setting
  Timeline timeline;
  bool sequence = false;
};

Snapshot TakeSnapshot(GstErasefx* self) {
  Snapshot snapshot;
  GST_OBJECT_LOCK(self);
  const State& state = *self->state;
  snapshot.transition = state.transition;
  for (const std::string& refused : state.refused)
    if (snapshot.error.empty()) snapshot.error = refused;
  if (snapshot.error.empty() && state.transition == nullptr)
    snapshot.error = state.libraryError;
  snapshot.timeline = state.timeline;
  snapshot.sequence = state.sequence;
  GST_OBJECT_UNLOCK(self);
  return snapshot;
}

// Names, once a run, an input that has no frame where its picture is
// needed (it has not started, or it ended before giving one); it is drawn
// as black.
void SayMissing(GstErasefx* self, const Moment& moment, const Frame& first,
                const Frame& second, GstClockTime streamTime) {
  const bool needed[2] = {moment.show != Moment::Show::kSecond,
                          moment.show != Moment::Show::kFirst};
  const Frame* frames[2] = {&first, &second};
  for (int index = 0; index < 2; ++index) {
    if (!needed[index] || frames[index]->picture != nullptr) continue;
    GST_OBJECT_LOCK(self);
    const bool said = self->state->missingSaid[index];
    self->state->missingSaid[index] = true;
    GST_OBJECT_UNLOCK(self);
    if (said) continue;
    GST_ELEMENT_WARNING(self, STREAM, FAILED,
                        ("sink_%d has no frame at %" GST_TIME_FORMAT
                         " (drawn as black): %s",
                         index, GST_TIME_ARGS(streamTime),
                         frames[index]->ended ? "it ended without one"
                                              : "none has come yet"),
                        (nullptr));
  }
}

GstFlowReturn DrawOutput(GstErasefx* self, const Snapshot& snapshot,
                         const Moment& moment, const Frame& first,
                         const Frame& second, GstBuffer* output) {
  GstVideoAggregator* aggregator = GST_VIDEO_AGGREGATOR(self);
  GstVideoFrame out;
  if (!gst_video_frame_map(&out, &aggregator->info, output, GST_MAP_WRITE)) {
    GST_ELEMENT_ERROR(self, RESOURCE, WRITE, ("cannot map the output frame"),
                      (nullptr));
    return GST_FLOW_ERROR;
  }
  GstFlowReturn result = GST_FLOW_OK;
  FrameDrawer& drawer = self->state->drawer;
  try {
    switch (moment.show) {
      case Moment::Show::kFirst: drawer.Pass(first.picture, &out); break;
      case Moment::Show::kSecond: drawer.Pass(second.picture, &out); break;
      case Moment::Show::kTransition:
        hosting::RequireRenderer(*snapshot.transition,
                                 FormatOf(GST_VIDEO_FRAME_FORMAT(&out)));
        drawer.Draw(*snapshot.transition, first.picture, second.picture, &out,
                    moment.position, moment.duration);
        break;
    }
  } catch (const std::exception& failure) {
    GST_ELEMENT_ERROR(self, STREAM, FAILED, ("%s", failure.what()), (nullptr));
    result = GST_FLOW_ERROR;
  }
  gst_video_frame_unmap(&out);
  return result;
}

GstFlowReturn AggregateFrames(GstVideoAggregator* aggregator, GstBuffer* output) {
  GstErasefx* self = GST_ERASEFX(aggregator);
  const GstSegment& segment =
      GST_AGGREGATOR_PAD(GST_AGGREGATOR_SRC_PAD(aggregator))->segment;
  const GstClockTime streamTime =
      gst_segment_to_stream_time(&segment, GST_FORMAT_TIME, GST_BUFFER_PTS(output));
  if (GST_CLOCK_TIME_IS_VALID(streamTime))
    gst_object_sync_values(GST_OBJECT(self), streamTime);
  const Snapshot snapshot = TakeSnapshot(self);
  if (snapshot.transition == nullptr) {
    GST_ELEMENT_ERROR(self, LIBRARY, SETTINGS, ("%s", snapshot.error.c_str()),
                      (nullptr));
    return GST_FLOW_ERROR;
  }
  const Frame first = InputFrame(self, 0), second = InputFrame(self, 1);
  const GstClockTime time = GST_CLOCK_TIME_IS_VALID(streamTime) ? streamTime : 0;
  const GstVideoInfo& info = aggregator->info;
  const double framesPerSecond =
      GST_VIDEO_INFO_FPS_D(&info) > 0
          ? static_cast<double>(GST_VIDEO_INFO_FPS_N(&info)) /
                GST_VIDEO_INFO_FPS_D(&info)
          : 0.0;
  // A sequence draws its junction frame by frame, as the splice does.
  const Moment moment =
      snapshot.sequence && framesPerSecond > 0
          ? SequenceMomentAt(snapshot.timeline, time, framesPerSecond)
          : MomentAt(snapshot.timeline, time);
  // Both clips have ended (each holds its last frame meanwhile), or the
  // second has once the transition is over: nothing more to show.
  if (first.ended && second.ended) return GST_FLOW_EOS;
  if (moment.show == Moment::Show::kSecond && second.ended) return GST_FLOW_EOS;
  SayMissing(self, moment, first, second, streamTime);
  return DrawOutput(self, snapshot, moment, first, second, output);
}

// Refuses to start with a setting it refused (a transition that does not
// exist, a value out of range), naming it.
gboolean Start(GstAggregator* aggregator) {
  GstErasefx* self = GST_ERASEFX(aggregator);
  const Snapshot snapshot = TakeSnapshot(self);
  if (!snapshot.error.empty()) {
    GST_ELEMENT_ERROR(self, LIBRARY, SETTINGS, ("%s", snapshot.error.c_str()),
                      (nullptr));
    return FALSE;
  }
  GST_OBJECT_LOCK(self);
  self->state->missingSaid[0] = self->state->missingSaid[1] = false;
  GST_OBJECT_UNLOCK(self);
  return ParentAggregatorClass()->start(aggregator);
}

// ---- sequence mode ---------------------------------------------------------

SequenceSettings TakeSequence(GstAggregator* aggregator) {
  GstErasefx* self = GST_ERASEFX(aggregator);
  GST_OBJECT_LOCK(self);
  SequenceSettings sequence(self->state->sequence, self->state->timeline.start,
                            self->state->inputs[1]);
  GST_OBJECT_UNLOCK(self);
  return sequence;
}

gboolean SrcEvent(GstAggregator* aggregator, GstEvent* event) {
  return SequenceSrcEvent(aggregator, event, TakeSequence, ParentAggregatorClass());
}

gboolean SinkEvent(GstAggregator* aggregator, GstAggregatorPad* pad,
                   GstEvent* event) {
  return SequenceSinkEvent(aggregator, pad, event, TakeSequence,
                           ParentAggregatorClass());
}

// ---- child proxy: sink_1::offset=... on a gst-launch line ------------------

GObject* ChildByIndex(GstChildProxy* proxy, guint index) {
  GstElement* element = GST_ELEMENT(proxy);
  GST_OBJECT_LOCK(element);
  // The index follows the element's pad list, not the number in the pad's name; past the end the
  // list yields null. The caller receives a reference of its own, taken while the lock still
  // protects the list.
  GObject* child = static_cast<GObject*>(g_list_nth_data(element->sinkpads, index));
  if (child != nullptr) gst_object_ref(child);
  GST_OBJECT_UNLOCK(element);
  return child;
}

guint ChildrenCount(GstChildProxy* proxy) {
  GstElement* element = GST_ELEMENT(proxy);
  GST_OBJECT_LOCK(element);
  const guint count = element->numsinkpads;
  GST_OBJECT_UNLOCK(element);
  return count;
}

void InitChildProxy(gpointer interface, gpointer) {
  auto* proxy = static_cast<GstChildProxyInterface*>(interface);
  // Lookup by name is left to the interface's default, which walks the children through these two
  // functions and compares their names.
  proxy->get_child_by_index = ChildByIndex;
  proxy->get_children_count = ChildrenCount;
}

// ---- the type ----------------------------------------------------------------

void Finalize(GObject* object) {
  GstErasefx* self = GST_ERASEFX(object);
  delete self->state;
  self->state = nullptr;
  // The parent's finalize comes last, since it goes on to release the instance itself.
  G_OBJECT_CLASS(parent_class)->finalize(object);
}

void InitInstance(GTypeInstance* instance, gpointer) {
  GstErasefx* self = reinterpret_cast<GstErasefx*>(instance);
  self->state = new State;
  self->state->transition =
      FindTransition(kDefaultTransition, &self->state->libraryError);
}

void AddPadTemplates(GstElementClass* element) {
  // Templates belong to the class, so they list what the widest renderer setting allows; InputCaps
  // narrows this for a single element.
  GstCaps* caps = RendererCaps(Renderer::kAuto);
  // The pad types matter: InputInfo and InputFrame cast the inputs to video aggregator pads, and
  // AggregateFrames reads the segment of the source pad as an aggregator pad.
  gst_element_class_add_pad_template(
      element,
      gst_pad_template_new_with_gtype("sink_%u", GST_PAD_SINK, GST_PAD_REQUEST, caps,
                                      GST_TYPE_VIDEO_AGGREGATOR_PAD));
  gst_element_class_add_pad_template(
      element, gst_pad_template_new_with_gtype("src", GST_PAD_SRC, GST_PAD_ALWAYS,
                                               caps, GST_TYPE_AGGREGATOR_PAD));
  gst_caps_unref(caps);
}

void InitClass(gpointer klass, gpointer) {
  parent_class = g_type_class_peek_parent(klass);
  GObjectClass* object = G_OBJECT_CLASS(klass);
  object->set_property = SetProperty;
  object->get_property = GetProperty;
  object->finalize = Finalize;
  InstallProperties(object);

  GstElementClass* element = GST_ELEMENT_CLASS(klass);
  element->request_new_pad = RequestNewPad;
  element->release_pad = ReleasePad;
  AddPadTemplates(element);
  gst_element_class_set_static_metadata(
      element, "erasefx transition", "Filter/Editor/Video/Compositor",
      "Draws one of the erasefx transitions from sink_0 to sink_1: the first "
      "input until start, the transition over duration, then the second. Two "
      "inputs, sink_0 and sink_1, no more. Pad properties: offset moves an "
      "input (not sink_1 in sequence mode); repeat-after-eos is set, so a "
      "clip that ends holds its last frame; max-last-buffer-repeat applies; "
      "zorder and emit-signals are not used",
      "erasefx");

  GstAggregatorClass* aggregator = GST_AGGREGATOR_CLASS(klass);
  aggregator->sink_query = SinkQuery;
  aggregator->update_src_caps = UpdateSrcCaps;
  aggregator->start = Start;
  aggregator->src_event = SrcEvent;
  aggregator->sink_event = SinkEvent;

  GST_VIDEO_AGGREGATOR_CLASS(klass)->aggregate_frames = AggregateFrames;
  gst_type_mark_as_plugin_api(RendererType(), GstPluginAPIFlags(0));
  gst_type_mark_as_plugin_api(EaseType(), GstPluginAPIFlags(0));
}

GType ErasefxType() {
  // The static makes registration happen once, even with several threads calling; registering the
  // same type name twice would fail.
  static const GType type = [] {
    // The fields go by position: class size, two unused base hooks, class init, class finalize and
    // data, then instance size, preallocation, instance init and value table.
    const GTypeInfo info = {
        sizeof(GstErasefxClass), nullptr, nullptr,      InitClass, nullptr, nullptr,
        sizeof(GstErasefx),      0,       InitInstance, nullptr,
    };
    const GType registered =
        g_type_register_static(GST_TYPE_VIDEO_AGGREGATOR, "GstErasefx", &info,
                               GTypeFlags(0));
    const GInterfaceInfo proxy = {InitChildProxy, nullptr, nullptr};
    // Added before the type is handed out, so no instance can exist without the interface.
    g_type_add_interface_static(registered, GST_TYPE_CHILD_PROXY, &proxy);
    return registered;
  }();
  return type;
}

}  // namespace

gboolean RegisterElement(GstPlugin* plugin) {
  // Comes first, since the log macros in this code write to this category.
  GST_DEBUG_CATEGORY_INIT(debug_category, "erasefx", 0, "erasefx transitions");
  // Rank NONE keeps automatic plugging from choosing the element; a pipeline has to name it.
  return gst_element_register(plugin, "erasefx", GST_RANK_NONE, ErasefxType());
}

}  // namespace erasefx::gstreamer
