/*
 * Turns property texts into checked settings, whose renderer choice ChooseRenderer then weighs
 * against the frame's size and the format the consumer wants.
 */
#include "mlt/settings.h"

#include <string>

#include "host_layer/errors.h"

namespace erasefx::mlt {

using hosting::RenderFormat;
using hosting::UsageError;

Settings ReadSettings(const char* ease, const char* reverse, const char* renderer) {
  // A null or empty text leaves its field at the default that Settings gives it.
  Settings settings;
  if (ease != nullptr && *ease != '\0') settings.ease = hosting::ParseEase(ease);
  if (reverse != nullptr && *reverse != '\0') {
    const std::string text = reverse;
    // The match is exact, so "true" or "01" throws as well.
    if (text != "0" && text != "1")
      throw UsageError("reverse must be 0 or 1, not \"" + text + "\"");
    settings.reverse = text == "1";
  }
  if (renderer != nullptr && *renderer != '\0') {
    const std::string text = renderer;
    if (text == "auto") settings.renderer = RendererChoice::kAuto;
    else if (text == "planar") settings.renderer = RendererChoice::kPlanar;
    else if (text == "packed") settings.renderer = RendererChoice::kPacked;
    else
      throw UsageError("renderer must be auto, planar or packed, not \"" + text +
                       "\"");
  }
  return settings;
}

RenderFormat ChooseRenderer(RendererChoice choice, bool consumerWantsRgb, int width,
                            int height) {
  // An odd size overrides even an explicit planar choice: 1921x1080 is drawn packed, while
  // 1920x1080 goes on to the switch.
  if (width % 2 != 0 || height % 2 != 0) return RenderFormat::kPacked;
  switch (choice) {
    case RendererChoice::kPlanar: return RenderFormat::kPlanar;
    case RendererChoice::kPacked: return RenderFormat::kPacked;
    case RendererChoice::kAuto: break;
  }
  return consumerWantsRgb ? RenderFormat::kPacked : RenderFormat::kPlanar;
}

}  // namespace erasefx::mlt
