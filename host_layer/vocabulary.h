// The words every door uses for a request: the two renderers' names, the
// easing names (host_layer/timing.h), and one wording for each refusal of a
// bad name or value, so that the same bad request reads the same through
// the command, Python, GStreamer and JavaScript. A door adds only how its
// client reports it (a usage error, a ValueError, a warning, a RangeError).
#pragma once

#include <string>
#include <vector>

namespace erasefx::hosting {

// The planar renderer (YUV 4:2:0 frames) or the packed one (4-byte pixels,
// bottom row first).
enum class RenderFormat { kPlanar, kPacked };

// "planar" and "packed", in that order.
const std::vector<std::string>& RendererNames();
const char* RendererName(RenderFormat format);

// "planar" or "packed"; also the command's older words "yuv" and "rgb" when
// `oldWords`. Throws UsageError with RendererRefusal's text.
RenderFormat ParseRenderer(const std::string& name, bool oldWords = false);

// The refusals, each naming the value refused and what would be taken.
std::string TransitionRefusal(const std::string& name,
                              const std::vector<std::string>& names);
std::string RendererRefusal(const std::string& name);
std::string EaseRefusal(const std::string& name);
std::string FractionRefusal(const std::string& what, double value);

// "a, b, c".
std::string JoinedNames(const std::vector<std::string>& names);

}  // namespace erasefx::hosting
