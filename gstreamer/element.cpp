// The element is a video aggregator: the base class picks, for every output
// frame, the frame of each input that covers its time, and this element
// draws the output from the two. The inputs must agree in format, size and
// rate; the output has the same. I420 is drawn by the planar renderer and
// the 4-byte formats by the packed one, with no conversion either way.
#include "gstreamer/element.h"

#include <gst/video/gstvideoaggregator.h>
#include <gst/video/video.h>

#include <exception>
#include <string>
#include <vector>

#include "gstreamer/caps.h"
#include "gstreamer/frames.h"
#include "gstreamer/library.h"
#include "gstreamer/timeline.h"
#include "hosting/errors.h"
#include "hosting/timing.h"

namespace erasefx::gstreamer {
namespace {

GST_DEBUG_CATEGORY_STATIC(debug_category);
#define GST_CAT_DEFAULT debug_category

constexpr const char* kDefaultTransition = "Erase";
constexpr guint64 kDefaultDuration = GST_SECOND;

// The state behind the GObject, built and destroyed with it. Settings are
// read and written under the object lock; the rest belongs to the
// streaming thread.
struct State {
  std::string transitionName = kDefaultTransition;
  const hosting::Transition* transition = nullptr;
  std::string transitionError;  // why `transitionName` names no transition
  Timeline timeline = {0, kDefaultDuration, 0.0, hosting::Ease::kLinear};
  Renderer renderer = Renderer::kAuto;
  GstPad* inputs[2] = {nullptr, nullptr};  // sink_0 and sink_1, not owned
  FrameDrawer drawer;
};

}  // namespace

struct GstErasefx {
  GstVideoAggregator parent;
  State* state;
};

struct GstErasefxClass {
  GstVideoAggregatorClass parent_class;
};

namespace {

GType ErasefxType();
#define GST_ERASEFX(object) \
  (G_TYPE_CHECK_INSTANCE_CAST((object), ErasefxType(), GstErasefx))

gpointer parent_class = nullptr;

GstElementClass* ParentElementClass() { return GST_ELEMENT_CLASS(parent_class); }

GstAggregatorClass* ParentAggregatorClass() {
  return GST_AGGREGATOR_CLASS(parent_class);
}

enum Property {
  kPropertyNone,
  kPropertyTransition,
  kPropertyStart,
  kPropertyDuration,
  kPropertyProgress,
  kPropertyEase,
  kPropertyRenderer,
};

// ---- enumerations ----------------------------------------------------------

GType RendererType() {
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

// The command's easing curves, by the command's names, in its order.
const std::vector<std::string>& EaseNames() {
  static const std::vector<std::string> names = hosting::EaseNames();
  return names;
}

GType EaseType() {
  static const GType type = [] {
    static std::vector<GEnumValue> values;
    const std::vector<std::string>& names = EaseNames();
    for (size_t i = 0; i < names.size(); ++i)
      values.push_back({int(i), names[i].c_str(), names[i].c_str()});
    values.push_back({0, nullptr, nullptr});
    return g_enum_register_static("GstErasefxEase", values.data());
  }();
  return type;
}

int EaseIndex(hosting::Ease ease) {
  const std::vector<std::string>& names = EaseNames();
  for (size_t i = 0; i < names.size(); ++i)
    if (hosting::ParseEase(names[i]) == ease) return int(i);
  return 0;
}

// ---- properties ------------------------------------------------------------

// What gst-inspect shows of `transition`: how to name one, and the names.
const char* TransitionBlurb() {
  static const std::string blurb = [] {
    std::string text =
        "The transition, by its name or its index (any case; blanks, "
        "underscores and hyphens alike):";
    const hosting::PluginLibrary* library = Library();
    if (library == nullptr) return text + " none, " + LibraryError();
    const char* separator = " ";
    for (const hosting::Transition& t : library->transitions()) {
      text += separator + std::to_string(t.index) + " " + t.name;
      separator = ", ";
    }
    return text;
  }();
  return blurb.c_str();
}

// Looks the name up; under the object lock.
void ChooseTransition(State& state, const std::string& name) {
  state.transitionName = name;
  state.transition = nullptr;
  state.transitionError.clear();
  const hosting::PluginLibrary* library = Library();
  if (library == nullptr) {
    state.transitionError = LibraryError();
    return;
  }
  try {
    state.transition = &library->Find(name);
  } catch (const hosting::UsageError& refusal) {
    state.transitionError = refusal.what();  // the host layer's wording
  }
}

void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* param) {
  GstErasefx* self = GST_ERASEFX(object);
  State& state = *self->state;
  GST_OBJECT_LOCK(self);
  switch (id) {
    case kPropertyTransition: {
      const char* name = g_value_get_string(value);
      ChooseTransition(state, name ? name : "");
      break;
    }
    case kPropertyStart: state.timeline.start = g_value_get_uint64(value); break;
    case kPropertyDuration:
      state.timeline.duration = g_value_get_uint64(value);
      break;
    case kPropertyProgress:
      state.timeline.progress = g_value_get_double(value);
      break;
    case kPropertyEase:
      state.timeline.ease =
          hosting::ParseEase(EaseNames().at(size_t(g_value_get_enum(value))));
      break;
    case kPropertyRenderer:
      state.renderer = static_cast<Renderer>(g_value_get_enum(value));
      break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, param); break;
  }
  GST_OBJECT_UNLOCK(self);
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
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, param); break;
  }
  GST_OBJECT_UNLOCK(self);
}

void InstallProperties(GObjectClass* object) {
  const auto flags = GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS |
                                 GST_PARAM_MUTABLE_PLAYING);
  const auto controllable = GParamFlags(flags | GST_PARAM_CONTROLLABLE);
  g_object_class_install_property(object, kPropertyTransition,
                                  g_param_spec_string("transition", "Transition",
                                                      TransitionBlurb(),
                                                      kDefaultTransition, flags));
  g_object_class_install_property(
      object, kPropertyStart,
      g_param_spec_uint64("start", "Start",
                          "Stream time (ns) where the transition begins: before "
                          "it the first input (sink_0) passes",
                          0, G_MAXUINT64, 0, controllable));
  g_object_class_install_property(
      object, kPropertyDuration,
      g_param_spec_uint64("duration", "Duration",
                          "Length of the transition (ns of stream time); from "
                          "start + duration on the second input (sink_1) "
                          "passes. 0: the progress property sets the position",
                          0, G_MAXUINT64, kDefaultDuration, controllable));
  g_object_class_install_property(
      object, kPropertyProgress,
      g_param_spec_double("progress", "Progress",
                          "How far the transition has gone, 0 (first input) to "
                          "1 (second), when duration is 0",
                          0.0, 1.0, 0.0, controllable));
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
                        RendererType(), int(Renderer::kAuto),
                        GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS |
                                    GST_PARAM_MUTABLE_READY)));
}

// ---- pads ------------------------------------------------------------------

// 0 for sink_0, 1 for sink_1, -1 for anything else.
int InputIndex(const char* name) {
  if (name == nullptr) return -1;
  const std::string text = name;
  return text == "sink_0" ? 0 : text == "sink_1" ? 1 : -1;
}

GstPad* RequestNewPad(GstElement* element, GstPadTemplate* templ, const gchar* name,
                      const GstCaps* caps) {
  GstErasefx* self = GST_ERASEFX(element);
  State& state = *self->state;
  GST_OBJECT_LOCK(self);
  const int free = state.inputs[0] == nullptr   ? 0
                   : state.inputs[1] == nullptr ? 1
                                                : -1;
  const int wanted = name == nullptr ? free : InputIndex(name);
  const bool taken = wanted >= 0 && state.inputs[wanted] != nullptr;
  GST_OBJECT_UNLOCK(self);
  if (wanted < 0 || taken) {
    GST_WARNING_OBJECT(self,
                       "erasefx has two inputs, sink_0 and sink_1: %s is not free",
                       name ? name : "neither");
    return nullptr;
  }
  const std::string padName = "sink_" + std::to_string(wanted);
  GstPad* pad =
      ParentElementClass()->request_new_pad(element, templ, padName.c_str(), caps);
  if (pad == nullptr) return nullptr;
  // A clip that ends early holds its last frame until both have ended, so a
  // transition over the end of the first clip still has a picture of it.
  g_object_set(pad, "repeat-after-eos", TRUE, nullptr);
  GST_OBJECT_LOCK(self);
  state.inputs[wanted] = pad;
  GST_OBJECT_UNLOCK(self);
  gst_child_proxy_child_added(GST_CHILD_PROXY(self), G_OBJECT(pad),
                              GST_OBJECT_NAME(pad));
  return pad;
}

void ReleasePad(GstElement* element, GstPad* pad) {
  GstErasefx* self = GST_ERASEFX(element);
  State& state = *self->state;
  GST_OBJECT_LOCK(self);
  for (GstPad*& input : state.inputs)
    if (input == pad) input = nullptr;
  GST_OBJECT_UNLOCK(self);
  gst_child_proxy_child_removed(GST_CHILD_PROXY(self), G_OBJECT(pad),
                                GST_OBJECT_NAME(pad));
  ParentElementClass()->release_pad(element, pad);
}

// The video description of input `index`, when it has one.
bool InputInfo(GstErasefx* self, int index, GstVideoInfo* info) {
  bool known = false;
  GST_OBJECT_LOCK(self);
  if (GstPad* pad = self->state->inputs[index]) {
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
  if (InputInfo(self, other, &info))
    return gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING,
                               GST_VIDEO_INFO_NAME(&info), nullptr);
  GST_OBJECT_LOCK(self);
  GstPad* otherPad = self->state->inputs[other];
  if (otherPad != nullptr) gst_object_ref(otherPad);
  GST_OBJECT_UNLOCK(self);
  if (otherPad == nullptr) return nullptr;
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
  GstCaps* allowed = RendererCaps(CurrentRenderer(self));
  GstCaps* caps =
      FormatsOnly(gst_pad_peer_query_caps(GST_AGGREGATOR_SRC_PAD(self), nullptr));
  caps = Narrowed(allowed, caps);
  if (GstCaps* formats = OtherInputFormats(self, pad, allowed)) {
    GstCaps* same = Narrowed(caps, FormatsOnly(formats));
    if (gst_caps_is_empty(same)) {
      gst_caps_unref(same);
    } else {
      gst_caps_unref(caps);
      caps = same;
    }
  }
  gst_caps_unref(allowed);
  if (filter != nullptr) {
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
      gst_caps_unref(caps);
      return TRUE;
    }
    case GST_QUERY_ACCEPT_CAPS: {
      GstCaps* offered = nullptr;
      gst_query_parse_accept_caps(query, &offered);
      GstCaps* caps = InputCaps(self, GST_PAD(pad), nullptr);
      gst_query_set_accept_caps_result(query, gst_caps_is_subset(offered, caps));
      gst_caps_unref(caps);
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
  frame.picture =
      gst_video_aggregator_pad_get_prepared_frame(GST_VIDEO_AGGREGATOR_PAD(pad));
  frame.ended = gst_aggregator_pad_is_eos(GST_AGGREGATOR_PAD(pad));
  gst_object_unref(pad);
  return frame;
}

struct Snapshot {
  const hosting::Transition* transition = nullptr;
  std::string error;
  Timeline timeline;
};

Snapshot TakeSnapshot(GstErasefx* self) {
  Snapshot snapshot;
  GST_OBJECT_LOCK(self);
  snapshot.transition = self->state->transition;
  snapshot.error = self->state->transitionError;
  snapshot.timeline = self->state->timeline;
  GST_OBJECT_UNLOCK(self);
  return snapshot;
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
                    moment.position);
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
  const Moment moment =
      MomentAt(snapshot.timeline,
               GST_CLOCK_TIME_IS_VALID(streamTime) ? streamTime : 0);
  // Both clips have ended (each holds its last frame meanwhile), or the
  // second has once the transition is over: nothing more to show.
  if (first.ended && second.ended) return GST_FLOW_EOS;
  if (moment.show == Moment::Show::kSecond && second.ended) return GST_FLOW_EOS;
  return DrawOutput(self, snapshot, moment, first, second, output);
}

// Refuses to start with a transition that does not exist, naming it.
gboolean Start(GstAggregator* aggregator) {
  GstErasefx* self = GST_ERASEFX(aggregator);
  const Snapshot snapshot = TakeSnapshot(self);
  if (snapshot.transition == nullptr) {
    GST_ELEMENT_ERROR(self, LIBRARY, SETTINGS, ("%s", snapshot.error.c_str()),
                      (nullptr));
    return FALSE;
  }
  return ParentAggregatorClass()->start(aggregator);
}

// ---- child proxy: sink_1::offset=... on a gst-launch line ------------------

GObject* ChildByIndex(GstChildProxy* proxy, guint index) {
  GstElement* element = GST_ELEMENT(proxy);
  GST_OBJECT_LOCK(element);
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
  proxy->get_child_by_index = ChildByIndex;
  proxy->get_children_count = ChildrenCount;
}

// ---- the type ----------------------------------------------------------------

void Finalize(GObject* object) {
  GstErasefx* self = GST_ERASEFX(object);
  delete self->state;
  self->state = nullptr;
  G_OBJECT_CLASS(parent_class)->finalize(object);
}

void InitInstance(GTypeInstance* instance, gpointer) {
  GstErasefx* self = reinterpret_cast<GstErasefx*>(instance);
  self->state = new State;
  ChooseTransition(*self->state, kDefaultTransition);
}

void AddPadTemplates(GstElementClass* element) {
  GstCaps* caps = RendererCaps(Renderer::kAuto);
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
      "input until start, the transition over duration, then the second",
      "erasefx");

  GstAggregatorClass* aggregator = GST_AGGREGATOR_CLASS(klass);
  aggregator->sink_query = SinkQuery;
  aggregator->update_src_caps = UpdateSrcCaps;
  aggregator->start = Start;

  GST_VIDEO_AGGREGATOR_CLASS(klass)->aggregate_frames = AggregateFrames;
  gst_type_mark_as_plugin_api(RendererType(), GstPluginAPIFlags(0));
  gst_type_mark_as_plugin_api(EaseType(), GstPluginAPIFlags(0));
}

GType ErasefxType() {
  static const GType type = [] {
    const GTypeInfo info = {
        sizeof(GstErasefxClass), nullptr, nullptr,      InitClass, nullptr, nullptr,
        sizeof(GstErasefx),      0,       InitInstance, nullptr,
    };
    const GType registered =
        g_type_register_static(GST_TYPE_VIDEO_AGGREGATOR, "GstErasefx", &info,
                               GTypeFlags(0));
    const GInterfaceInfo proxy = {InitChildProxy, nullptr, nullptr};
    g_type_add_interface_static(registered, GST_TYPE_CHILD_PROXY, &proxy);
    return registered;
  }();
  return type;
}

}  // namespace

gboolean RegisterElement(GstPlugin* plugin) {
  GST_DEBUG_CATEGORY_INIT(debug_category, "erasefx", 0, "erasefx transitions");
  return gst_element_register(plugin, "erasefx", GST_RANK_NONE, ErasefxType());
}

}  // namespace erasefx::gstreamer
