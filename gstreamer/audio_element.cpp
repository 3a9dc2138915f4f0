// The element is an audio aggregator: the base class converts each input
// to the output's format, places its samples by their running time and
// hands this element, input by input, the stretch of it that falls into
// each output buffer. The element weighs every sample by the cross-fade's
// gains at its output position and adds; the sum of both inputs is kept in
// doubles until the last one is in, so that each output sample is one
// rounding of a * outgoing + b * incoming, as the command's splice has it
// made.
#include "gstreamer/audio_element.h"

#include <gst/audio/audio.h>
#include <gst/audio/gstaudioaggregator.h>

#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "gstreamer/inputs.h"
#include "gstreamer/sequence.h"
#include "gstreamer/settings.h"
#include "host_layer/counts.h"
#include "host_layer/crossfade.h"

namespace erasefx::gstreamer {
namespace {

// Private to this translation unit. RegisterAudioElement sets it up, so nothing may log through it
// before the element is registered.
GST_DEBUG_CATEGORY_STATIC(audio_category);
#define GST_CAT_DEFAULT audio_category

// Used both by Fade and by the `duration` property's installation, so the value a new element
// holds and the default it advertises stay the same.
constexpr guint64 kDefaultDuration = GST_SECOND;

// GObject reserves id 0, so the real properties begin at 1. kPropertyCount is both the bound
// SetProperty checks and the size of State::refused, so a new property goes in before it.
enum Property {
  kPropertyNone,
  kPropertyStart,
  kPropertyDuration,
  kPropertyEase,
  kPropertySequence,
  kPropertyCount,
};

// Aggregate copies this whole under the object lock, so one mixing pass works with a start, a
// duration and an ease that belong together.
struct Fade {
  guint64 start = 0;  // ns of stream time
  guint64 duration = kDefaultDuration;
  hosting::Ease ease = hosting::Ease::kLinear;
};

// One output buffer's sum of the inputs so far, in doubles.
struct Sum {
  // Only the address is compared; nothing is read through it, since the buffer may be gone by the
  // next call.
  GstBuffer* buffer = nullptr;  // the output buffer it is for; not owned
  // Tells apart two output buffers that come to lie at the same address one after the other.
  GstClockTime position = GST_CLOCK_TIME_NONE;
  std::vector<double> samples;
};

// Where the output buffer being mixed falls, and the fade, in samples of
// the output's rate.
struct Placing {
  int64_t firstSample = 0;  // of the buffer, counted from stream time 0
  int64_t fadeStart = 0;
  // 0 makes a hard cut: GainAt then changes from sink_0 to sink_1 at fadeStart itself.
  int64_t fadeSamples = 0;
  hosting::Ease ease = hosting::Ease::kLinear;
};

// The same in time, taken before the base class mixes a buffer (whose
// rate may not be known yet).
struct Moment {
  GstClockTime position = GST_CLOCK_TIME_NONE;    // the buffer's, in the segment
  GstClockTime streamTime = GST_CLOCK_TIME_NONE;  // of that position
  Fade fade;
};

// The three times go through the same conversion, so equal times give equal sample numbers: a
// buffer that begins exactly at the fade's start has firstSample == fadeStart, however the
// conversion rounds. At 48000 Hz, a start of 2 s, a duration of 1 s and a buffer at 2.5 s give
// 96000, 48000 and 120000, so the buffer begins at sample 24000 of the fade.
Placing PlacingAt(const Moment& moment, int rate) {
  Placing placing;
  // Without a valid stream time the buffer is treated as lying at stream time 0.
  if (GST_CLOCK_TIME_IS_VALID(moment.streamTime))
    placing.firstSample = hosting::CrossFadeSamples(moment.streamTime, rate);
  placing.fadeStart = hosting::CrossFadeSamples(moment.fade.start, rate);
  placing.fadeSamples = hosting::CrossFadeSamples(moment.fade.duration, rate);
  placing.ease = moment.fade.ease;
  return placing;
}

// Settings under the object lock; `placing` and `sum` belong to the
// streaming thread.
struct State {
  Fade fade;
  bool sequence = false;
  // One reason for each property id, set before the start. An accepted value empties its entry
  // again, so correcting a refused setting lets the element start.
  std::string refused[kPropertyCount];
  GstPad* inputs[2] = {nullptr, nullptr};  // not owned
  // Written by Aggregate and read by AggregateOneBuffer, which the base class calls from within
  // that same pass.
  Moment moment;
  Sum sum;
};

}  // namespace

// GObject allocates this struct and runs no C++ constructors on it, so members that need them live
// in a separate State, created by InitInstance and deleted by Finalize. `parent` has to stay
// first, because GObject casts between the two types by address.
struct GstErasefxAudio {
  GstAudioAggregator parent;
  State* state;
};

struct GstErasefxAudioClass {
  GstAudioAggregatorClass parent_class;
};

namespace {

// Declared ahead because the cast macro below needs it, while its definition needs InitClass,
// which names the overrides that use the macro.
GType AudioType();
#define GST_ERASEFX_AUDIO(object) \
  (G_TYPE_CHECK_INSTANCE_CAST((object), AudioType(), GstErasefxAudio))

// InitClass fills this in before the first instance exists; the overrides chain up through it.
gpointer parent_class = nullptr;

GstAggregatorClass* ParentAggregatorClass() {
  return GST_AGGREGATOR_CLASS(parent_class);
}

// ---- properties ------------------------------------------------------------

std::string Apply(State& state, guint id, const GValue* value, bool running) {
  switch (id) {
    // A refusal leaves the old start in force. Setting the value it already has passes even while
    // a sequence runs, since sink_1 would not move.
    case kPropertyStart: {
      const guint64 start = g_value_get_uint64(value);
      std::string why = TimeRefusal("start", start);
      // In sequence mode `start` also places sink_1, whose segment is set.
      if (why.empty() && running && state.sequence && start != state.fade.start)
        why = SequenceStartFixed(start);
      if (why.empty()) state.fade.start = start;
      return why;
    }
    // May change while running even in sequence mode, because it moves no input; the next
    // Aggregate picks it up.
    case kPropertyDuration: {
      const guint64 duration = g_value_get_uint64(value);
      std::string why = TimeRefusal("duration", duration);
      if (why.empty()) state.fade.duration = duration;
      return why;
    }
    case kPropertyEase: state.fade.ease = EaseAt(g_value_get_enum(value)); return "";
    case kPropertySequence: {
      const bool sequence = g_value_get_boolean(value);
      // Repeating the current mode while running is accepted; only a change is refused.
      if (running && sequence != state.sequence)
        return NotWhileRunning("sequence", sequence ? "true" : "false");
      state.sequence = sequence;
      return "";
    }
    default: return "";
  }
}

// Runs under the object lock after Apply has refused, so it reports the value that stayed in
// force. Ease has no case because Apply never refuses one.
std::string Held(const State& state, guint id) {
  switch (id) {
    case kPropertyStart: return std::to_string(state.fade.start) + " ns";
    case kPropertyDuration: return std::to_string(state.fade.duration) + " ns";
    case kPropertySequence: return state.sequence ? "true" : "false";
    default: return "";
  }
}

void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* param) {
  if (id == kPropertyNone || id >= kPropertyCount) {
    G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, param);
    return;
  }
  GstErasefxAudio* self = GST_ERASEFX_AUDIO(object);
  State& state = *self->state;
  GST_OBJECT_LOCK(self);
  const bool running = Running(GST_ELEMENT(self));
  std::string refusal = Apply(state, id, value, running);
  // Stored even when empty, which clears an earlier refusal of the same property. A refusal while
  // running is not kept, so it cannot block a later start.
  if (!running) state.refused[id] = refusal;
  if (running && !refusal.empty())
    refusal += "; " + std::string(param->name) + " stays " + Held(state, id);
  GST_OBJECT_UNLOCK(self);
  // Posted after the unlock: posting a message takes the object lock itself, and that lock is not
  // recursive.
  if (running && !refusal.empty())
    GST_ELEMENT_WARNING(self, LIBRARY, SETTINGS, ("%s", refusal.c_str()), (nullptr));
}

void GetProperty(GObject* object, guint id, GValue* value, GParamSpec* param) {
  GstErasefxAudio* self = GST_ERASEFX_AUDIO(object);
  const State& state = *self->state;
  GST_OBJECT_LOCK(self);
  switch (id) {
    case kPropertyStart: g_value_set_uint64(value, state.fade.start); break;
    case kPropertyDuration: g_value_set_uint64(value, state.fade.duration); break;
    case kPropertyEase: g_value_set_enum(value, EaseIndex(state.fade.ease)); break;
    case kPropertySequence: g_value_set_boolean(value, state.sequence); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, param); break;
  }
  GST_OBJECT_UNLOCK(self);
}

void InstallProperties(GObjectClass* object) {
  const auto flags = GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS |
                                 GST_PARAM_MUTABLE_PLAYING | GST_PARAM_CONTROLLABLE);
  g_object_class_install_property(
      object, kPropertyStart,
      TimeParam("start", "Start",
                "Stream time (ns) where the cross-fade begins: before it "
                "sink_0 is heard; in sequence mode also where sink_1's own "
                "time 0 plays",
                0, flags));
  g_object_class_install_property(
      object, kPropertyDuration,
      TimeParam("duration", "Duration",
                "Length of the cross-fade (ns of stream time); from start + "
                "duration on sink_1 alone is heard",
                kDefaultDuration, flags));
  g_object_class_install_property(
      object, kPropertyEase,
      g_param_spec_enum("ease", "Ease",
                        "The easing of both gains; linear is the erasefx "
                        "command's splice",
                        EaseType(), 0, flags));
  // GST_PARAM_MUTABLE_READY only announces that the mode is fixed once the element runs; Apply is
  // what enforces it.
  g_object_class_install_property(
      object, kPropertySequence,
      g_param_spec_boolean(
          "sequence", "Sequence",
          "Two clips one after the other: sink_1's own time 0 plays at "
          "start, so seeks reach each clip at its own time (no pad offset)",
          FALSE,
          GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS |
                      GST_PARAM_MUTABLE_READY)));
}

// ---- pads --------------------------------------------------------------------

GstPad* RequestNewPad(GstElement* element, GstPadTemplate* templ, const gchar* name,
                      const GstCaps* caps) {
  return RequestInput(element, GST_ERASEFX_AUDIO(element)->state->inputs,
                      GST_ELEMENT_CLASS(parent_class), templ, name, caps);
}

void ReleasePad(GstElement* element, GstPad* pad) {
  // The pad leaves `inputs` before the base class releases it, because the array holds no
  // reference and would otherwise keep a dangling pointer.
  ForgetInput(element, GST_ERASEFX_AUDIO(element)->state->inputs, pad);
  GST_ELEMENT_CLASS(parent_class)->release_pad(element, pad);
}

// ---- sequence mode -------------------------------------------------------

SequenceSettings TakeSequence(GstAggregator* aggregator) {
  GstErasefxAudio* self = GST_ERASEFX_AUDIO(aggregator);
  // Mode, start and sink_1's pad are read under one lock, so the event code never combines a new
  // start with an old mode.
  GST_OBJECT_LOCK(self);
  SequenceSettings sequence(self->state->sequence, self->state->fade.start,
                            self->state->inputs[1]);
  GST_OBJECT_UNLOCK(self);
  return sequence;
}

gboolean SrcEvent(GstAggregator* aggregator, GstEvent* event) {
  // TakeSequence is passed as a function, so the shared event code can read the settings itself
  // without knowing this element's State.
  return SequenceSrcEvent(aggregator, event, TakeSequence, ParentAggregatorClass());
}

gboolean SinkEvent(GstAggregator* aggregator, GstAggregatorPad* pad,
                   GstEvent* event) {
  return SequenceSinkEvent(aggregator, pad, event, TakeSequence,
                           ParentAggregatorClass());
}

// ---- mixing ----------------------------------------------------------------

// The gain of input `index` (0 or 1) at output sample `sample`.
double GainAt(const Placing& placing, int index, int64_t sample) {
  // With fadeStart 96000 and fadeSamples 48000, sample 95999 gives i = -1 and sink_0 alone, 96000
  // to 143999 lie in the fade, and 144000 gives i = 48000 and sink_1 alone.
  const int64_t i = sample - placing.fadeStart;
  if (i < 0) return index == 0 ? 1.0 : 0.0;
  // A fade of length 0 ends here at i = 0, so CrossFadeAt is never called with an empty fade.
  if (i >= placing.fadeSamples) return index == 0 ? 0.0 : 1.0;
  const hosting::CrossFadeGains gains =
      hosting::CrossFadeAt(i, placing.fadeSamples, placing.ease);
  return index == 0 ? gains.outgoing : gains.incoming;
}

// Stores each sum as the output's sample type: integers truncated toward
// zero (and saturated), floats rounded to the nearest.
template <typename Sample>
void Store(const double* sums, Sample* out, size_t count) {
  for (size_t k = 0; k < count; ++k) {
    if constexpr (std::is_floating_point_v<Sample>) {
      out[k] = static_cast<Sample>(sums[k]);
    } else {
      constexpr double low = double(std::numeric_limits<Sample>::min());
      constexpr double high = double(std::numeric_limits<Sample>::max());
      // The clamp is to Sample's own range and comes before the conversion: a sum of 40000 becomes
      // 32767 in S16, where narrowing it from 32 bits would wrap to -25536. The clamped value goes
      // to `out` alone; sums[k] keeps the full one for the next input.
      const double sum = sums[k] < low ? low : sums[k] > high ? high : sums[k];
      out[k] = static_cast<Sample>(hosting::TruncToInt32(sum));
    }
  }
}

template <typename Sample>
void AddWeighed(const Placing& placing, int index, const Sample* in, double* sums,
                guint frames, int channels, int64_t firstSample) {
  for (guint j = 0; j < frames; ++j) {
    // Taken once per frame, so the channels of a frame share one gain and the balance between them
    // does not shift during the fade.
    const double gain = GainAt(placing, index, firstSample + j);
    for (int c = 0; c < channels; ++c) {
      // The samples are interleaved: frame 3, channel 1 of a stereo stretch is element 7.
      double& sum = sums[size_t(j) * channels + c];
      sum += double(in[size_t(j) * channels + c]) * gain;
    }
  }
}

template <typename Sample>
void Mix(const Placing& placing, int index, const guint8* in, guint8* out,
         double* sums, guint frames, int channels, int64_t firstSample) {
  const auto* input = reinterpret_cast<const Sample*>(in);
  // Adds first, then stores the running sum over the same stretch. After one input `out` holds
  // that input alone; the second input's call overwrites it with the total. Two contributions of
  // 50.5 thus give 101 in S16, where truncating them separately would give 100.
  AddWeighed(placing, index, input, sums, frames, channels, firstSample);
  Store(sums, reinterpret_cast<Sample*>(out), size_t(frames) * channels);
}

// 0 for sink_0, 1 for sink_1: the pads have no other names. Read without
// the object lock, which some versions of the base class hold here.
int InputIndexOf(GstAudioAggregatorPad* pad) {
  const std::string name = GST_OBJECT_NAME(pad);
  return name == "sink_0" ? 0 : name == "sink_1" ? 1 : -1;
}

gboolean AggregateOneBuffer(GstAudioAggregator* aggregator,
                            GstAudioAggregatorPad* pad, GstBuffer* inbuf,
                            guint inOffset, GstBuffer* outbuf, guint outOffset,
                            guint frames) {
  GstErasefxAudio* self = GST_ERASEFX_AUDIO(aggregator);
  State& state = *self->state;
  const int index = InputIndexOf(pad);
  if (index < 0 || frames == 0) return FALSE;
  // The output's description serves for `inbuf` too, because the convert pads have already brought
  // it to the output's format.
  const GstAudioInfo& info =
      GST_AUDIO_AGGREGATOR_PAD(GST_AGGREGATOR_SRC_PAD(aggregator))->info;
  const int channels = GST_AUDIO_INFO_CHANNELS(&info);
  const int bpf = GST_AUDIO_INFO_BPF(&info);
  const Placing placing = PlacingAt(state.moment, GST_AUDIO_INFO_RATE(&info));
  // A new output buffer starts a new sum.
  Sum& sum = state.sum;
  // Bytes to frames to samples: 4096 bytes of S16 stereo at 4 bytes a frame are 1024 frames, hence
  // 2048 sums.
  const size_t outSamples = gst_buffer_get_size(outbuf) / size_t(bpf) * channels;
  // The address alone does not identify a buffer, since freed memory is reused; position and size
  // must match as well. When they do, this call belongs to the buffer already being mixed and adds
  // to its sum.
  if (sum.buffer != outbuf || sum.position != state.moment.position ||
      sum.samples.size() != outSamples) {
    sum.buffer = outbuf;
    sum.position = state.moment.position;
    sum.samples.assign(outSamples, 0.0);
  }
  GstMapInfo inMap, outMap;
  if (!gst_buffer_map(inbuf, &inMap, GST_MAP_READ)) return FALSE;
  if (!gst_buffer_map(outbuf, &outMap, GST_MAP_READWRITE)) {
    gst_buffer_unmap(inbuf, &inMap);
    return FALSE;
  }
  // The offsets count frames, and each pointer needs its own unit. For S16 stereo an outOffset of
  // 100 moves `out` by 400 bytes, `sums` by 200 doubles and `first` by 100 samples of the
  // timeline.
  const guint8* in = inMap.data + size_t(inOffset) * bpf;
  guint8* out = outMap.data + size_t(outOffset) * bpf;
  double* sums = sum.samples.data() + size_t(outOffset) * channels;
  const int64_t first = placing.firstSample + outOffset;
  // The cases match the formats in kCaps; a format added there needs a case here.
  switch (GST_AUDIO_INFO_FORMAT(&info)) {
    case GST_AUDIO_FORMAT_S16LE:
      Mix<gint16>(placing, index, in, out, sums, frames, channels, first);
      break;
    case GST_AUDIO_FORMAT_S32LE:
      Mix<gint32>(placing, index, in, out, sums, frames, channels, first);
      break;
    case GST_AUDIO_FORMAT_F32LE:
      Mix<float>(placing, index, in, out, sums, frames, channels, first);
      break;
    case GST_AUDIO_FORMAT_F64LE:
      Mix<double>(placing, index, in, out, sums, frames, channels, first);
      break;
    default: break;
  }
  gst_buffer_unmap(outbuf, &outMap);
  gst_buffer_unmap(inbuf, &inMap);
  return TRUE;
}

// Where the next output buffer falls, taken before the base class mixes
// it, with the fade's settings of that moment.
GstFlowReturn Aggregate(GstAggregator* aggregator, gboolean timeout) {
  GstErasefxAudio* self = GST_ERASEFX_AUDIO(aggregator);
  const GstSegment segment = OutputSegment(aggregator);
  Moment& moment = self->state->moment;
  moment.position = segment.position;
  // Before the first buffer the position may be unset or lie before the segment. The validity test
  // is needed as well, because the unset value is the largest guint64 and would not compare as
  // smaller than the start.
  if (!GST_CLOCK_TIME_IS_VALID(moment.position) || moment.position < segment.start)
    moment.position = segment.start;
  moment.streamTime =
      gst_segment_to_stream_time(&segment, GST_FORMAT_TIME, moment.position);
  // Held just for the copy and dropped before the base class runs, which takes locks of its own. A
  // setting changed during the mixing applies from the next pass on.
  GST_OBJECT_LOCK(self);
  moment.fade = self->state->fade;
  GST_OBJECT_UNLOCK(self);
  return ParentAggregatorClass()->aggregate(aggregator, timeout);
}

// The output takes the first input's format (or else the second's) where
// downstream takes it, so that an input is converted only when it differs.
GstCaps* FixateSrcCaps(GstAggregator* aggregator, GstCaps* caps) {
  GstErasefxAudio* self = GST_ERASEFX_AUDIO(aggregator);
  for (int index = 0; index < 2; ++index) {
    GST_OBJECT_LOCK(self);
    GstPad* pad = self->state->inputs[index];
    // The reference keeps the pad alive once the lock is gone, as another thread may release it
    // meanwhile.
    if (pad != nullptr) gst_object_ref(pad);
    GST_OBJECT_UNLOCK(self);
    if (pad == nullptr) continue;
    GstCaps* current = gst_pad_get_current_caps(pad);
    gst_object_unref(pad);
    if (current == nullptr) continue;
    GstCaps* preferred = gst_caps_intersect(caps, current);
    gst_caps_unref(current);
    // Downstream cannot take this input's format, so the other input gets its turn. If neither
    // fits, `caps` goes to the base class as it came.
    if (gst_caps_is_empty(preferred)) {
      gst_caps_unref(preferred);
      continue;
    }
    // `caps` is owned here, so the wider set is released before the narrowed one takes its place
    // and is passed on.
    gst_caps_unref(caps);
    caps = preferred;
    break;
  }
  return ParentAggregatorClass()->fixate_src_caps(aggregator, caps);
}

// A flush drops the buffer being mixed; its sum goes with it.
GstFlowReturn Flush(GstAggregator* aggregator) {
  // Otherwise, after a seek back to the same position, a new buffer at the same address and of the
  // same size would be added onto the dropped one's sum.
  GST_ERASEFX_AUDIO(aggregator)->state->sum = Sum{};
  return ParentAggregatorClass()->flush(aggregator);
}

gboolean Start(GstAggregator* aggregator) {
  GstErasefxAudio* self = GST_ERASEFX_AUDIO(aggregator);
  std::string error;
  GST_OBJECT_LOCK(self);
  // Keeps the first reason in property order: with both start and duration refused, the error
  // names start.
  for (const std::string& refused : self->state->refused)
    if (error.empty()) error = refused;
  // A sum left from an earlier run must not be continued by this one.
  self->state->sum = Sum{};
  GST_OBJECT_UNLOCK(self);
  if (!error.empty()) {
    GST_ELEMENT_ERROR(self, LIBRARY, SETTINGS, ("%s", error.c_str()), (nullptr));
    return FALSE;
  }
  return ParentAggregatorClass()->start(aggregator);
}

// ---- the type ----------------------------------------------------------------

constexpr const char* kCaps =
    "audio/x-raw, format=(string){ S16LE, S32LE, F32LE, F64LE }, "
    "layout=(string)interleaved, rate=(int)[ 1, 2147483647 ], "
    "channels=(int)[ 1, 2147483647 ]";

// The State goes first and the base class last, because the parent's finalize ends the life of the
// object that holds the pointer.
void Finalize(GObject* object) {
  GstErasefxAudio* self = GST_ERASEFX_AUDIO(object);
  delete self->state;
  self->state = nullptr;
  G_OBJECT_CLASS(parent_class)->finalize(object);
}

void InitInstance(GTypeInstance* instance, gpointer) {
  reinterpret_cast<GstErasefxAudio*>(instance)->state = new State;
}

void InitClass(gpointer klass, gpointer) {
  // Comes before the overrides are installed, since those chain up through it.
  parent_class = g_type_class_peek_parent(klass);
  GObjectClass* object = G_OBJECT_CLASS(klass);
  object->set_property = SetProperty;
  object->get_property = GetProperty;
  object->finalize = Finalize;
  InstallProperties(object);

  GstElementClass* element = GST_ELEMENT_CLASS(klass);
  element->request_new_pad = RequestNewPad;
  element->release_pad = ReleasePad;
  GstCaps* caps = gst_caps_from_string(kCaps);
  // The convert pad type is what makes the base class convert an input to the output's format;
  // AggregateOneBuffer relies on that when it reads both buffers by one description.
  gst_element_class_add_pad_template(
      element,
      gst_pad_template_new_with_gtype("sink_%u", GST_PAD_SINK, GST_PAD_REQUEST, caps,
                                      GST_TYPE_AUDIO_AGGREGATOR_CONVERT_PAD));
  // The source pad has to be an audio aggregator pad, because AggregateOneBuffer reads the
  // output's format from its `info`.
  gst_element_class_add_pad_template(
      element, gst_pad_template_new_with_gtype("src", GST_PAD_SRC, GST_PAD_ALWAYS,
                                               caps, GST_TYPE_AUDIO_AGGREGATOR_PAD));
  // The templates hold their own references to the caps.
  gst_caps_unref(caps);
  gst_element_class_set_static_metadata(
      element, "erasefx sound cross-fade", "Filter/Editor/Audio/Mixer",
      "Cross-fades two sounds as the erasefx command's splice does: sink_0 "
      "until start, both over duration (sink_0 times (n - 1 - i) / n, "
      "sink_1 times i / n at sample i of n), then sink_1. Two inputs, sink_0 "
      "and sink_1, converted to the output's format. Pad properties: offset "
      "moves an input (not sink_1 in sequence mode); converter-config "
      "applies; qos-messages and emit-signals are the base class's",
      "erasefx");

  GstAggregatorClass* aggregator = GST_AGGREGATOR_CLASS(klass);
  aggregator->start = Start;
  aggregator->aggregate = Aggregate;
  aggregator->flush = Flush;
  aggregator->fixate_src_caps = FixateSrcCaps;
  aggregator->src_event = SrcEvent;
  aggregator->sink_event = SinkEvent;
  GST_AUDIO_AGGREGATOR_CLASS(klass)->aggregate_one_buffer = AggregateOneBuffer;
}

GType AudioType() {
  // A function-local static registers the type once, even if several threads ask first;
  // registering the same name twice would fail.
  static const GType type = [] {
    const GTypeInfo info = {
        sizeof(GstErasefxAudioClass),
        nullptr,
        nullptr,
        InitClass,
        nullptr,
        nullptr,
        sizeof(GstErasefxAudio),
        0,
        InitInstance,
        nullptr,
    };
    return g_type_register_static(GST_TYPE_AUDIO_AGGREGATOR, "GstErasefxAudio",
                                  &info, GTypeFlags(0));
  }();
  return type;
}

}  // namespace

gboolean RegisterAudioElement(GstPlugin* plugin) {
  // The rank keeps automatic plugging from choosing the element; a pipeline has to name it.
  GST_DEBUG_CATEGORY_INIT(audio_category, "erasefxaudio", 0,
                          "erasefx sound cross-fade");
  return gst_element_register(plugin, "erasefxaudio", GST_RANK_NONE, AudioType());
}

}  // namespace erasefx::gstreamer
