/*
 * Holds the accepted renderer words and builds the refusal messages as plain strings, leaving the
 * throwing to the callers, except in ParseRenderer, which throws its own. The lists inside the
 * messages come from the same name lists that callers can query.
 */
#include "host_layer/vocabulary.h"

#include <cstdio>
#include <cstdlib>

#include "host_layer/errors.h"
#include "host_layer/timing.h"

namespace erasefx::hosting {

const std::vector<std::string>& RendererNames() {
  static const std::vector<std::string> names{"planar", "packed"};
  return names;
}

const char* RendererName(RenderFormat format) {
  return format == RenderFormat::kPlanar ? "planar" : "packed";
}

// The older words are accepted on request but do not appear in the refusal, which lists
// RendererNames.
RenderFormat ParseRenderer(const std::string& name, bool oldWords) {
  if (name == "planar" || (oldWords && name == "yuv")) return RenderFormat::kPlanar;
  if (name == "packed" || (oldWords && name == "rgb")) return RenderFormat::kPacked;
  throw UsageError(RendererRefusal(name));
}

std::string JoinedNames(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

std::string TransitionRefusal(const std::string& name,
                              const std::vector<std::string>& names) {
  // The size becomes an int before the subtraction, so an empty list reads as -1 and not as a huge
  // unsigned number.
  return "unknown transition \"" + name + "\" (one of " + JoinedNames(names) +
         ", or an index from 0 to " + std::to_string(int(names.size()) - 1) + ")";
}

std::string RendererRefusal(const std::string& name) {
  return "unknown renderer \"" + name + "\" (one of " +
         JoinedNames(RendererNames()) + ")";
}

std::string EaseRefusal(const std::string& name) {
  return "unknown ease \"" + name + "\" (one of " + JoinedNames(EaseNames()) + ")";
}

std::string FractionRefusal(const std::string& what, double value) {
  // The shortest form that reads back as the value, as Python and
  // JavaScript print a number.
  char text[64];
  // Seventeen significant digits are enough to restore any double, so the loop ends with an exact
  // text for finite values. 1.25 stops at three digits. A NaN never equals itself, so it runs
  // through all the rounds and prints as it stands.
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(text, sizeof(text), "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  return what + " must be a fraction from 0 to 1, not " + text;
}

}  // namespace erasefx::hosting
