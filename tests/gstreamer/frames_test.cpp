// The element's frame drawer on frames a pipeline can hand it but rarely
// does: an output that is one of its inputs (one buffer mapped twice), and
// I420 buffers laid out by a video meta so that each plane ends at its last
// row's last sample. Each is drawn as on separate frames of the usual layout.
// A packed output turned upright in place is the one turned from a copy.
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gstreamer/frames.h"
#include "host_layer/drawing.h"
#include "host_layer/plugin_host.h"
#include "tests/support/plugin.h"

namespace erasefx::testing {
namespace {

constexpr int kWidth = 36, kHeight = 20;  // below every parallel threshold

const hosting::PluginLibrary& Library() {
  static const hosting::PluginLibrary library(PluginPath());
  return library;
}

// GStreamer, started once and shut down after the last test, so that a leak
// check sees only what the tests themselves leave.
class GstreamerRun : public ::testing::Environment {
 public:
  void SetUp() override { gst_init(nullptr, nullptr); }
  void TearDown() override { gst_deinit(); }
};
const auto* const kGstreamer = ::testing::AddGlobalTestEnvironment(new GstreamerRun);

GstVideoInfo InfoOf(GstVideoFormat format) {
  GstVideoInfo info;
  gst_video_info_set_format(&info, format, kWidth, kHeight);
  return info;
}

int Rows(const GstVideoInfo& info, int plane) {
  return GST_VIDEO_INFO_COMP_HEIGHT(&info, plane);
}

int RowBytes(const GstVideoInfo& info, int plane) {
  return GST_VIDEO_INFO_COMP_WIDTH(&info, plane) *
         GST_VIDEO_INFO_COMP_PSTRIDE(&info, plane);
}

// A mapped frame that unmaps itself.
struct Mapped {
  GstVideoFrame frame{};
  bool ok = false;
  Mapped(const GstVideoInfo& info, GstBuffer* buffer, GstMapFlags flags)
      : ok(gst_video_frame_map(&frame, &info, buffer, flags)) {}
  ~Mapped() {
    if (ok) gst_video_frame_unmap(&frame);
  }
};

// A buffer of the usual layout, or (tight) of the same strides with each
// plane ending at its last row's last sample, the planes one after the other.
GstBuffer* NewBuffer(const GstVideoInfo& info, bool tight) {
  if (!tight) return gst_buffer_new_allocate(nullptr, info.size, nullptr);
  gsize offsets[GST_VIDEO_MAX_PLANES] = {};
  gint strides[GST_VIDEO_MAX_PLANES] = {};
  gsize size = 0;
  for (guint p = 0; p < GST_VIDEO_INFO_N_PLANES(&info); ++p) {
    offsets[p] = size;
    strides[p] = GST_VIDEO_INFO_PLANE_STRIDE(&info, p);
    size += gsize(strides[p]) * (Rows(info, p) - 1) + RowBytes(info, p);
  }
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, size, nullptr);
  gst_buffer_add_video_meta_full(buffer, GST_VIDEO_FRAME_FLAG_NONE,
                                 GST_VIDEO_INFO_FORMAT(&info), kWidth, kHeight,
                                 GST_VIDEO_INFO_N_PLANES(&info), offsets, strides);
  return buffer;
}

// Every used byte set from its place and `seed`; padding left as it is.
void FillPattern(GstVideoFrame* frame, unsigned seed) {
  for (guint p = 0; p < GST_VIDEO_FRAME_N_PLANES(frame); ++p)
    for (int y = 0; y < Rows(frame->info, p); ++y) {
      auto* row = static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(frame, p)) +
                  GST_VIDEO_FRAME_PLANE_STRIDE(frame, p) * y;
      for (int x = 0; x < RowBytes(frame->info, p); ++x)
        row[x] = uint8_t((x * 7 + y * 13 + p * 29 + seed * 71) ^ (x * y));
    }
}

std::vector<uint8_t> UsedBytes(const GstVideoFrame* frame) {
  std::vector<uint8_t> bytes;
  for (guint p = 0; p < GST_VIDEO_FRAME_N_PLANES(frame); ++p)
    for (int y = 0; y < Rows(frame->info, p); ++y) {
      const auto* row =
          static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(frame, p)) +
          GST_VIDEO_FRAME_PLANE_STRIDE(frame, p) * y;
      bytes.insert(bytes.end(), row, row + RowBytes(frame->info, p));
    }
  return bytes;
}

// What the drawer draws on three separate buffers of the usual layout.
std::vector<uint8_t> DrawnApart(const hosting::Transition& t,
                                const GstVideoInfo& info, double position) {
  GstBuffer* buffers[3] = {NewBuffer(info, false), NewBuffer(info, false),
                           NewBuffer(info, false)};
  std::vector<uint8_t> bytes;
  {
    Mapped from(info, buffers[0], GST_MAP_READWRITE),
        to(info, buffers[1], GST_MAP_READWRITE),
        out(info, buffers[2], GST_MAP_READWRITE);
    EXPECT_TRUE(from.ok && to.ok && out.ok);
    FillPattern(&from.frame, 1);
    FillPattern(&to.frame, 2);
    gstreamer::FrameDrawer drawer;
    drawer.Draw(t, &from.frame, &to.frame, &out.frame, position);
    bytes = UsedBytes(&out.frame);
  }
  for (GstBuffer* buffer : buffers) gst_buffer_unref(buffer);
  return bytes;
}

class Drawer : public ::testing::TestWithParam<GstVideoFormat> {};

TEST_P(Drawer, AnOutputThatIsAnInputGetsThePictureOfSeparateFrames) {
  const GstVideoInfo info = InfoOf(GetParam());
  for (const hosting::Transition& t : Library().transitions()) {
    for (const int shared : {0, 1}) {  // the output is "from", then "to"
      SCOPED_TRACE(::testing::Message() << t.name << ", output is input " << shared);
      GstBuffer* inputs[2] = {NewBuffer(info, false), NewBuffer(info, false)};
      std::vector<uint8_t> drawn;
      {
        // Mapped for writing first: GStreamer then lets it be mapped again
        // for reading.
        Mapped out(info, inputs[shared], GST_MAP_READWRITE);
        Mapped other(info, inputs[1 - shared], GST_MAP_READWRITE);
        Mapped self(info, inputs[shared], GST_MAP_READ);
        ASSERT_TRUE(out.ok && other.ok && self.ok);
        FillPattern(&out.frame, shared == 0 ? 1 : 2);
        FillPattern(&other.frame, shared == 0 ? 2 : 1);
        const GstVideoFrame* from = shared == 0 ? &self.frame : &other.frame;
        const GstVideoFrame* to = shared == 0 ? &other.frame : &self.frame;
        gstreamer::FrameDrawer drawer;
        drawer.Draw(t, from, to, &out.frame, 0.4);
        drawn = UsedBytes(&out.frame);
      }
      for (GstBuffer* buffer : inputs) gst_buffer_unref(buffer);
      EXPECT_EQ(drawn, DrawnApart(t, info, 0.4));
    }
  }
}

TEST_P(Drawer, PlanesThatEndAtTheLastSampleAreDrawnWithinThem) {
  const GstVideoInfo info = InfoOf(GetParam());
  for (const hosting::Transition& t : Library().transitions()) {
    SCOPED_TRACE(t.name);
    GstBuffer* buffers[3] = {NewBuffer(info, true), NewBuffer(info, true),
                             NewBuffer(info, true)};
    std::vector<uint8_t> drawn;
    {
      Mapped from(info, buffers[0], GST_MAP_READWRITE),
          to(info, buffers[1], GST_MAP_READWRITE),
          out(info, buffers[2], GST_MAP_READWRITE);
      ASSERT_TRUE(from.ok && to.ok && out.ok);
      FillPattern(&from.frame, 1);
      FillPattern(&to.frame, 2);
      FillPattern(&out.frame, 3);
      const std::vector<uint8_t> fromBefore = UsedBytes(&from.frame);
      gstreamer::FrameDrawer drawer;
      drawer.Draw(t, &from.frame, &to.frame, &out.frame, 0.4);
      drawn = UsedBytes(&out.frame);
      EXPECT_EQ(UsedBytes(&from.frame), fromBefore);
    }
    for (GstBuffer* buffer : buffers) gst_buffer_unref(buffer);
    EXPECT_EQ(drawn, DrawnApart(t, info, 0.4));
  }
}

// A packed output of continuous rows is drawn in place and turned upright
// there, band by band; one whose rows are padded is drawn apart and turned
// whole. Both must give the same picture, at heights that end inside a
// band, at one band pair, and at a middle row left alone.
GstBuffer* PaddedPackedBuffer(const GstVideoInfo& info, int padding) {
  gsize offsets[GST_VIDEO_MAX_PLANES] = {};
  gint strides[GST_VIDEO_MAX_PLANES] = {GST_VIDEO_INFO_PLANE_STRIDE(&info, 0) +
                                        padding};
  const int height = GST_VIDEO_INFO_HEIGHT(&info);
  GstBuffer* buffer =
      gst_buffer_new_allocate(nullptr, gsize(strides[0]) * height, nullptr);
  gst_buffer_add_video_meta_full(buffer, GST_VIDEO_FRAME_FLAG_NONE,
                                 GST_VIDEO_INFO_FORMAT(&info),
                                 GST_VIDEO_INFO_WIDTH(&info), height, 1, offsets,
                                 strides);
  return buffer;
}

TEST(PackedDrawer, AnOutputTurnedInPlaceEqualsOneTurnedApart) {
  for (const GstVideoFormat format : {GST_VIDEO_FORMAT_BGRA, GST_VIDEO_FORMAT_RGBA})
    for (const int height : {1, 2, 3, 63, 128, 129, 257}) {
      GstVideoInfo info;
      gst_video_info_set_format(&info, format, 9, height);
      for (const hosting::Transition& t : Library().transitions()) {
        if (hosting::PackedRowOrderFree(t)) continue;
        SCOPED_TRACE(::testing::Message()
                     << t.name << " " << gst_video_format_to_string(format) << " 9x"
                     << height);
        GstBuffer* buffers[4] = {NewBuffer(info, false), NewBuffer(info, false),
                                 NewBuffer(info, false),
                                 PaddedPackedBuffer(info, 12)};
        std::vector<uint8_t> inPlace, apart;
        {
          Mapped from(info, buffers[0], GST_MAP_READWRITE),
              to(info, buffers[1], GST_MAP_READWRITE),
              continuous(info, buffers[2], GST_MAP_READWRITE),
              padded(info, buffers[3], GST_MAP_READWRITE);
          ASSERT_TRUE(from.ok && to.ok && continuous.ok && padded.ok);
          FillPattern(&from.frame, 1);
          FillPattern(&to.frame, 2);
          gstreamer::FrameDrawer drawer;
          drawer.Draw(t, &from.frame, &to.frame, &continuous.frame, 0.4);
          drawer.Draw(t, &from.frame, &to.frame, &padded.frame, 0.4);
          inPlace = UsedBytes(&continuous.frame);
          apart = UsedBytes(&padded.frame);
        }
        for (GstBuffer* buffer : buffers) gst_buffer_unref(buffer);
        EXPECT_EQ(inPlace, apart);
      }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, Drawer, ::testing::Values(GST_VIDEO_FORMAT_I420, GST_VIDEO_FORMAT_BGRA),
    [](const ::testing::TestParamInfo<GstVideoFormat>& info) {
      return std::string(gst_video_format_to_string(info.param));
    });

}  // namespace
}  // namespace erasefx::testing
