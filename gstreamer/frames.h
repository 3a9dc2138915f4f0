// One output frame drawn from the two inputs' frames in GStreamer's own
// memory: the planar renderer straight on the I420 planes, the packed
// renderer on 4-byte pixels turned bottom row first (as the command hands
// them over) and the result turned upright again. An input that has no
// frame yet is drawn as video black. An input that shares memory with the
// output, or a frame whose planes do not hold whole rows (stride x rows
// bytes, as the renderers need), is drawn through a copy.
#pragma once

#include <cstdint>
#include <vector>

#include <gst/video/video.h>

#include "host_layer/picture.h"
#include "host_layer/plugin_host.h"

namespace erasefx::gstreamer {

// The renderer that draws a format: planar for I420, packed for the
// 4-byte formats.
hosting::RenderFormat FormatOf(GstVideoFormat format);

class FrameDrawer {
 public:
  // Draws `transition` at `position` of `duration` into `out`. `from` and
  // `to` have out's format and size, or are null.
  void Draw(const hosting::Transition& transition, const GstVideoFrame* from,
            const GstVideoFrame* to, GstVideoFrame* out, double position,
            double duration = 1.0);

  // Copies `source` into `out`, or clears `out` to black when it is null;
  // gives back the copies the transition's frames kept.
  void Pass(const GstVideoFrame* source, GstVideoFrame* out);

 private:
  void DrawPlanar(const hosting::Transition& transition, const GstVideoFrame* from,
                  const GstVideoFrame* to, GstVideoFrame* out,
                  const TransParams& params);
  void DrawPacked(const hosting::Transition& transition, const GstVideoFrame* from,
                  const GstVideoFrame* to, GstVideoFrame* out,
                  const TransParams& params);

  // Copies of inputs laid out as the renderer needs them (0 and 1), and of
  // an output drawn apart or of the two bands of rows it is turned upright
  // through (2), kept from one frame of the transition to the next so that
  // none of them allocates, given back on the first frame after it. At
  // most two frames' copies and a third for an output GStreamer lays out
  // otherwise; none for a transition that treats all rows alike on frames
  // of continuous rows.
  std::vector<uint8_t> scratch_[3];
};

}  // namespace erasefx::gstreamer
