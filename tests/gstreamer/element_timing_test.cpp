// The element's timing from a program: `progress` animated by a control
// source, and `start` and `duration` read in stream time after a seek. Each
// frame is compared with the frame the element draws at that fraction held
// fixed. (ctest points GST_PLUGIN_PATH at the built plugin.)
#include <gst/app/gstappsink.h>
#include <gst/controller/gstdirectcontrolbinding.h>
#include <gst/controller/gstinterpolationcontrolsource.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr GstClockTime kFrame = 40 * GST_MSECOND;  // 25 frames per second

std::string Source(const char* pattern, int frames) {
  return "videotestsrc pattern=" + std::string(pattern) +
         " num-buffers=" + std::to_string(frames) +
         " ! video/x-raw,format=I420,width=96,height=64,framerate=25/1";
}

// A pipeline of the element between two still patterns, into an appsink.
GstElement* Pipeline(const std::string& settings, int frames) {
  const std::string description = "erasefx name=mix transition=push " + settings +
                                  " ! appsink name=out sync=false " +
                                  Source("smpte-rp-219", frames) + " ! mix.sink_0 " +
                                  Source("pinwheel", frames) + " ! mix.sink_1";
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
  EXPECT_EQ(error, nullptr) << (error ? error->message : "");
  if (error) g_error_free(error);
  return pipeline;
}

GstElement* Child(GstElement* pipeline, const char* name) {
  return gst_bin_get_by_name(GST_BIN(pipeline), name);  // a new reference
}

// The frames the appsink receives until the end of the stream.
std::vector<Bytes> Frames(GstElement* pipeline) {
  GstElement* sink = Child(pipeline, "out");
  std::vector<Bytes> frames;
  while (GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(sink))) {
    GstMapInfo map;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    EXPECT_TRUE(gst_buffer_map(buffer, &map, GST_MAP_READ));
    frames.emplace_back(map.data, map.data + map.size);
    gst_buffer_unmap(buffer, &map);
    gst_sample_unref(sample);
  }
  gst_object_unref(sink);
  return frames;
}

void Stop(GstElement* pipeline) {
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
}

// The frame the element draws with `progress` held at `fraction`.
Bytes FrameAt(double fraction) {
  GstElement* pipeline =
      Pipeline("duration=0 progress=" + std::to_string(fraction), 1);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  std::vector<Bytes> frames = Frames(pipeline);
  Stop(pipeline);
  return frames.empty() ? Bytes{} : frames.front();
}

class ElementTiming : public testing::Test {
 protected:
  static void SetUpTestSuite() { gst_init(nullptr, nullptr); }
};

TEST_F(ElementTiming, ProgressFollowsItsControlSource) {
  GstElement* pipeline = Pipeline("duration=0", 5);
  GstElement* mix = Child(pipeline, "mix");
  GstControlSource* source = gst_interpolation_control_source_new();
  g_object_set(source, "mode", GST_INTERPOLATION_MODE_LINEAR, nullptr);
  // Stream time 0 to 4 frames: progress 0 to 1.
  gst_timed_value_control_source_set(GST_TIMED_VALUE_CONTROL_SOURCE(source), 0, 0.0);
  gst_timed_value_control_source_set(GST_TIMED_VALUE_CONTROL_SOURCE(source),
                                     4 * kFrame, 1.0);
  ASSERT_TRUE(gst_object_add_control_binding(
      GST_OBJECT(mix),
      gst_direct_control_binding_new(GST_OBJECT(mix), "progress", source)));
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  const std::vector<Bytes> frames = Frames(pipeline);
  Stop(pipeline);
  gst_object_unref(source);
  gst_object_unref(mix);

  ASSERT_EQ(frames.size(), 5u);
  const double fractions[] = {0.0, 0.25, 0.5, 0.75, 1.0};
  for (size_t i = 0; i < frames.size(); ++i)
    EXPECT_EQ(frames[i], FrameAt(fractions[i])) << "frame " << i;
  EXPECT_NE(frames[1], frames[3]);
}

TEST_F(ElementTiming, StartAndDurationAreStreamTimeAfterASeek) {
  // The transition runs from 0.4 s to 0.8 s; playing from 0.6 s, the first
  // frame is half way through it.
  GstElement* pipeline = Pipeline("start=400000000 duration=400000000", 30);
  ASSERT_NE(gst_element_set_state(pipeline, GST_STATE_PAUSED),
            GST_STATE_CHANGE_FAILURE);
  ASSERT_EQ(gst_element_get_state(pipeline, nullptr, nullptr, 10 * GST_SECOND),
            GST_STATE_CHANGE_SUCCESS);
  ASSERT_TRUE(gst_element_seek_simple(pipeline, GST_FORMAT_TIME,
                                      GstSeekFlags(GST_SEEK_FLAG_FLUSH |
                                                   GST_SEEK_FLAG_ACCURATE),
                                      15 * kFrame));
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstElement* sink = Child(pipeline, "out");
  GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(sink));
  ASSERT_NE(sample, nullptr);
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  const GstSegment* segment = gst_sample_get_segment(sample);
  EXPECT_EQ(gst_segment_to_stream_time(segment, GST_FORMAT_TIME,
                                       GST_BUFFER_PTS(buffer)),
            15 * kFrame);
  GstMapInfo map;
  ASSERT_TRUE(gst_buffer_map(buffer, &map, GST_MAP_READ));
  const Bytes first(map.data, map.data + map.size);
  gst_buffer_unmap(buffer, &map);
  gst_sample_unref(sample);
  gst_object_unref(sink);
  Stop(pipeline);
  EXPECT_EQ(first, FrameAt(0.5));
}

}  // namespace
