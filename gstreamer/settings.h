// What the elements' settings take, and how they refuse the rest. GLib
// clamps or drops an out-of-range value with a warning of its own before an
// element sees it; these parameter specs hand every value over as given, so
// that the element refuses it naming the range (and, while it runs, keeps
// the value it has). gst-inspect-1.0 and control bindings still see the
// range.
#pragma once

#include <gst/gst.h>

#include <string>
#include <vector>

#include "host_layer/timing.h"

namespace erasefx::gstreamer {

// The latest `start` and the longest `duration`, in ns: 2^53 (104 days),
// below which a fraction of them is exact.
inline constexpr guint64 kLatestTime = guint64(1) << 53;

GParamSpec* TimeParam(const char* name, const char* nick, const char* blurb,
                      guint64 defaultValue, GParamFlags flags);
GParamSpec* FractionParam(const char* name, const char* nick, const char* blurb,
                          double defaultValue, GParamFlags flags);

// Why a time or a fraction is refused ("duration 18446744073709551615 ns is
// out of range: 0 to 9007199254740992 ns"), or "" when it is taken.
std::string TimeRefusal(const char* name, guint64 value);
std::string FractionRefusal(const char* name, double value);

// Said when a setting that only changes before the start is set while the
// element runs.
std::string NotWhileRunning(const char* name, const std::string& value);

// The command's easing curves as an enumeration, by the command's names in
// its order; `ease` in both elements.
GType EaseType();
hosting::Ease EaseAt(int index);
int EaseIndex(hosting::Ease ease);

// The input a pad request gets: 0 for sink_0, 1 for sink_1, the first free
// one when `name` is null; -1, with `why` set, for any other name or an
// input that is taken. `taken` says which are.
int ChooseInput(const char* name, const bool taken[2], std::string* why);

// Says why a pad request is refused: on standard error, where gst-launch-1.0
// shows it beside its own "could not link", and on the bus.
void RefusePad(GstElement* element, const std::string& why);

// Said when `start` changes while a sequence plays: it places the second
// clip too, which is placed once its stream has begun.
std::string SequenceStartFixed(guint64 start);

// Whether `element` runs (paused or playing), under its object lock.
inline bool Running(GstElement* element) {
  return GST_STATE(element) > GST_STATE_READY ||
         GST_STATE_PENDING(element) > GST_STATE_READY;
}

}  // namespace erasefx::gstreamer
