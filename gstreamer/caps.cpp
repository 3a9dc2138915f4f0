/*
 * Builds the caps that the pads offer and puts into words why negotiated inputs cannot be drawn.
 * The caps begin as text made from a renderer's format list and are then stripped or intersected,
 * with ownership passing through the calls. The checks return an empty string for acceptance and
 * otherwise a message with the values found and an element that helps.
 */
#include "gstreamer/caps.h"

#include "interface/records.h"

namespace erasefx::gstreamer {
namespace {

constexpr const char* kPlanarFormats = "I420";
constexpr const char* kPackedFormats = "BGRA, BGRx, RGBA";

// The rate range begins at 0/1 so that a variable-rate input gets as far as UntimedRate, which
// explains the refusal.
std::string CapsText(const char* formats) {
  return "video/x-raw, format = (string) { " + std::string(formats) +
         " }, width = (int) [ 1, " + std::to_string(kMaxDimension) +
         " ], height = (int) [ 1, " + std::to_string(kMaxDimension) +
         " ], framerate = (fraction) [ 0/1, 2147483647/1 ]";
}

std::string SizeText(const GstVideoInfo& info) {
  return std::to_string(GST_VIDEO_INFO_WIDTH(&info)) + "x" +
         std::to_string(GST_VIDEO_INFO_HEIGHT(&info));
}

std::string RateText(const GstVideoInfo& info) {
  return std::to_string(GST_VIDEO_INFO_FPS_N(&info)) + "/" +
         std::to_string(GST_VIDEO_INFO_FPS_D(&info)) + " fps";
}

std::string Differ(const std::string& what, const std::string& first,
                   const std::string& second) {
  return "the inputs differ in " + what + ": sink_0 is " + first + ", sink_1 is " +
         second;
}

}  // namespace

// kAuto passes both tests and gives I420, then the packed formats, joined by "; ". A fixed
// renderer passes one, so no separator is added.
GstCaps* RendererCaps(Renderer renderer) {
  std::string text;
  if (renderer != Renderer::kPacked) text = CapsText(kPlanarFormats);
  if (renderer != Renderer::kPlanar)
    text += (text.empty() ? "" : "; ") + CapsText(kPackedFormats);
  return gst_caps_from_string(text.c_str());
}

GstCaps* FormatsOnly(GstCaps* caps) {
  // Copies the caps if they are shared, so other holders keep their fields.
  caps = gst_caps_make_writable(caps);
  for (guint i = 0; i < gst_caps_get_size(caps); ++i)
    gst_structure_remove_fields(gst_caps_get_structure(caps, i), "width", "height",
                                "framerate", "pixel-aspect-ratio", "colorimetry",
                                "chroma-site", nullptr);
  return caps;
}

GstCaps* Narrowed(GstCaps* caps, GstCaps* by) {
  // The flag keeps the order of `caps`, and with it the preference for its first formats.
  GstCaps* narrowed = gst_caps_intersect_full(caps, by, GST_CAPS_INTERSECT_FIRST);
  gst_caps_unref(by);
  return narrowed;
}

std::string Mismatch(const GstVideoInfo& first, const GstVideoInfo& second) {
  if (GST_VIDEO_INFO_WIDTH(&first) != GST_VIDEO_INFO_WIDTH(&second) ||
      GST_VIDEO_INFO_HEIGHT(&first) != GST_VIDEO_INFO_HEIGHT(&second))
    return Differ("size", SizeText(first), SizeText(second)) +
           " (videoscale and a caps filter bring one to the other's size)";
  // Compares the values of the fractions, so 50/2 and 25/1 agree.
  if (gst_util_fraction_compare(GST_VIDEO_INFO_FPS_N(&first),
                                GST_VIDEO_INFO_FPS_D(&first),
                                GST_VIDEO_INFO_FPS_N(&second),
                                GST_VIDEO_INFO_FPS_D(&second)) != 0)
    return Differ("frame rate", RateText(first), RateText(second)) +
           " (videorate and a caps filter bring one to the other's rate)";
  if (GST_VIDEO_INFO_FORMAT(&first) != GST_VIDEO_INFO_FORMAT(&second))
    return Differ("format", GST_VIDEO_INFO_NAME(&first),
                  GST_VIDEO_INFO_NAME(&second)) +
           " (videoconvert before each input makes them agree)";
  return "";
}

std::string UntimedRate(const GstVideoInfo& info, int index) {
  // Both parts must be positive: 25/1 passes, 0/1 is refused.
  if (GST_VIDEO_INFO_FPS_N(&info) > 0 && GST_VIDEO_INFO_FPS_D(&info) > 0) return "";
  return "sink_" + std::to_string(index) + " has a variable frame rate (" +
         RateText(info) +
         "), and the transition is drawn frame by frame at a fixed rate "
         "(videorate and a caps filter such as video/x-raw,framerate=25/1 "
         "before it give it one)";
}

}  // namespace erasefx::gstreamer
