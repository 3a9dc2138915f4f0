/*
 * Builds the parameter types and the ease enum for the elements' properties, and words the
 * refusals of values and pads. The time and fraction parameters state a range but let values
 * outside it through, so TimeRefusal and FractionRefusal can name the value that was given. Ease
 * numbers are positions in one list of names fixed at first use, which EaseType, EaseAt and
 * EaseIndex must share.
 */
#include "gstreamer/settings.h"

#include <cstdio>

namespace erasefx::gstreamer {
namespace {

// FALSE tells GObject that the value was left unmodified, so a fraction of 1.5 stays 1.5 instead
// of being clamped to 1.
gboolean TakeAsGiven(GParamSpec*, GValue*) { return FALSE; }

void AcceptEveryValue(gpointer klass, gpointer) {
  G_PARAM_SPEC_CLASS(klass)->value_validate = TakeAsGiven;
}

// A subtype of the parameter type `parent` that validates nothing.
GType AsGivenType(GType parent, const char* name) {
  GTypeQuery query;
  g_type_query(parent, &query);
  GTypeInfo info = {};
  // The subtype adds no fields, so it takes its parent's sizes and its instances can still be cast
  // to the parent's struct.
  info.class_size = guint16(query.class_size);
  info.class_init = AcceptEveryValue;
  info.instance_size = guint16(query.instance_size);
  return g_type_register_static(parent, name, &info, GTypeFlags(0));
}

GType TimeParamType() {
  // A type name can be registered only once per process; the static makes later calls reuse the
  // first registration.
  static const GType type = AsGivenType(G_TYPE_PARAM_UINT64, "GstErasefxParamTime");
  return type;
}

GType FractionParamType() {
  static const GType type =
      AsGivenType(G_TYPE_PARAM_DOUBLE, "GstErasefxParamFraction");
  return type;
}

}  // namespace

GParamSpec* TimeParam(const char* name, const char* nick, const char* blurb,
                      guint64 defaultValue, GParamFlags flags) {
  // GLib's usual constructor would make the stock type, which clamps, so the spec is created by
  // type and its range and default are filled in by hand.
  auto* spec = static_cast<GParamSpecUInt64*>(
      g_param_spec_internal(TimeParamType(), name, nick, blurb, flags));
  spec->minimum = 0;
  spec->maximum = kLatestTime;
  spec->default_value = defaultValue;
  return G_PARAM_SPEC(spec);
}

GParamSpec* FractionParam(const char* name, const char* nick, const char* blurb,
                          double defaultValue, GParamFlags flags) {
  auto* spec = static_cast<GParamSpecDouble*>(
      g_param_spec_internal(FractionParamType(), name, nick, blurb, flags));
  spec->minimum = 0.0;
  spec->maximum = 1.0;
  spec->default_value = defaultValue;
  return G_PARAM_SPEC(spec);
}

std::string TimeRefusal(const char* name, guint64 value) {
  if (value <= kLatestTime) return "";
  char text[160];
  std::snprintf(text, sizeof(text),
                "%s %" G_GUINT64_FORMAT
                " ns is out of range: 0 to %" G_GUINT64_FORMAT " ns (104 days)",
                name, value, kLatestTime);
  return text;
}

std::string FractionRefusal(const char* name, double value) {
  // Written as what is accepted, so NaN, which fails both comparisons, is refused too.
  if (value >= 0.0 && value <= 1.0) return "";
  char text[120];
  std::snprintf(text, sizeof(text), "%s %g is out of range: 0 to 1", name, value);
  return text;
}

namespace {

const std::vector<std::string>& EaseNames() {
  static const std::vector<std::string> names = hosting::EaseNames();
  return names;
}

}  // namespace

GType EaseType() {
  static const GType type = [] {
    // GObject keeps the pointer to this table instead of copying it, so the table and the names it
    // points into must last as long as the process.
    static std::vector<GEnumValue> values;
    const std::vector<std::string>& names = EaseNames();
    for (size_t i = 0; i < names.size(); ++i)
      values.push_back({int(i), names[i].c_str(), names[i].c_str()});
    // The entry with null names ends the table for GObject.
    values.push_back({0, nullptr, nullptr});
    return g_enum_register_static("GstErasefxEase", values.data());
  }();
  return type;
}

hosting::Ease EaseAt(int index) {
  // An index outside the list, negative ones included, makes at() throw std::out_of_range.
  return hosting::ParseEase(EaseNames().at(size_t(index)));
}

int EaseIndex(hosting::Ease ease) {
  const std::vector<std::string>& names = EaseNames();
  for (size_t i = 0; i < names.size(); ++i)
    if (hosting::ParseEase(names[i]) == ease) return int(i);
  // An ease that matches no listed name gets the first entry's index.
  return 0;
}

int ChooseInput(const char* name, const bool taken[2], std::string* why) {
  const std::string asked = name != nullptr ? name : "";
  // Without a name the lowest free slot is taken: if only sink_0 is in use, the result is 1. An
  // unknown name gives -1.
  const int wanted = name == nullptr     ? (!taken[0]   ? 0
                                            : !taken[1] ? 1
                                                        : -1)
                     : asked == "sink_0" ? 0
                     : asked == "sink_1" ? 1
                                         : -1;
  if (wanted >= 0 && !taken[wanted]) return wanted;
  if (name == nullptr || wanted >= 0)
    *why = "both inputs, sink_0 and sink_1, are taken: there is no third";
  else *why = "there is no input " + asked + ": the inputs are sink_0 and sink_1";
  return -1;
}

void RefusePad(GstElement* element, const std::string& why) {
  g_warning("%s: %s", GST_OBJECT_NAME(element), why.c_str());
  // The text goes through "%s" because it can contain the caller's pad name, whose percent signs
  // must not be read as a format.
  GST_ELEMENT_WARNING(element, CORE, PAD, ("%s", why.c_str()), (nullptr));
}

std::string SequenceStartFixed(guint64 start) {
  return "start " + std::to_string(start) +
         " ns cannot change while a sequence plays (set it before it starts, or "
         "turn sequence off)";
}

std::string NotWhileRunning(const char* name, const std::string& value) {
  return std::string(name) + " " + value +
         " cannot change while the pipeline runs (set it before it starts)";
}

}  // namespace erasefx::gstreamer
