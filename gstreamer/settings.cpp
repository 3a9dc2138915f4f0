#include "gstreamer/settings.h"

#include <cmath>
#include <cstdio>

namespace erasefx::gstreamer {
namespace {

gboolean TakeAsGiven(GParamSpec*, GValue*) { return FALSE; }

void AcceptEveryValue(gpointer klass, gpointer) {
  G_PARAM_SPEC_CLASS(klass)->value_validate = TakeAsGiven;
}

// A subtype of the parameter type `parent` that validates nothing.
GType AsGivenType(GType parent, const char* name) {
  GTypeQuery query;
  g_type_query(parent, &query);
  GTypeInfo info = {};
  info.class_size = guint16(query.class_size);
  info.class_init = AcceptEveryValue;
  info.instance_size = guint16(query.instance_size);
  return g_type_register_static(parent, name, &info, GTypeFlags(0));
}

GType TimeParamType() {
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
  if (value >= 0.0 && value <= 1.0) return "";
  char text[120];
  std::snprintf(text, sizeof(text), "%s %g is out of range: 0 to 1", name, value);
  return text;
}

std::string NotWhileRunning(const char* name, const std::string& value) {
  return std::string(name) + " " + value +
         " cannot change while the pipeline runs (set it before it starts)";
}

}  // namespace erasefx::gstreamer
