// The frame pass between OBS's textures and the renderers: from R, G, B, A
// rows (top row first, padded rows, any fourth byte) to exactly the bytes
// the command draws for the same pictures, frame after frame with the same
// pass, in both directions and with both renderers.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "host_layer/drawing.h"
#include "host_layer/opencv_workers.h"
#include "host_layer/picture.h"
#include "host_layer/plugin_host.h"
#include "obs/frame_pass.h"
#include "tests/support/plugin.h"

namespace erasefx::obs {
namespace {

using hosting::RenderFormat;

const hosting::PluginLibrary& Library() {
  static const hosting::PluginLibrary library(ERASEFX_PLUGIN_PATH);
  return library;
}

constexpr uint8_t kPad = 0xAB;  // the bytes past each row's pixels

// A picture as OBS's texture holds it, `extra` bytes of padding a row and a
// fourth byte of noise (OBS's scenes carry alpha; the pass ignores it).
std::vector<uint8_t> AsTexture(const cv::Mat& bgr, size_t step, cv::RNG& noise) {
  std::vector<uint8_t> bytes(step * size_t(bgr.rows), kPad);
  for (int y = 0; y < bgr.rows; ++y)
    for (int x = 0; x < bgr.cols; ++x) {
      const cv::Vec3b& pixel = bgr.at<cv::Vec3b>(y, x);
      uint8_t* target = &bytes[size_t(y) * step + 4 * size_t(x)];
      target[0] = pixel[2];
      target[1] = pixel[1];
      target[2] = pixel[0];
      target[3] = static_cast<uint8_t>(noise.uniform(0, 256));
    }
  return bytes;
}

cv::Mat Noise(int width, int height, cv::RNG& rng) {
  cv::Mat picture(height, width, CV_8UC3);
  rng.fill(picture, cv::RNG::UNIFORM, 0, 256);
  return picture;
}

// What the command draws: RenderFrame of the BGR pictures by the drawing rule.
cv::Mat CommandFrame(const hosting::Transition& transition, RenderFormat format,
                     const cv::Mat& from, const cv::Mat& to, double position) {
  hosting::Picture a, b, out;
  a.bgr = from;
  b.bgr = to;
  hosting::DrawByRule(
      hosting::ReproducibleDrawing(transition, format),
      [&] { out = hosting::RenderFrame(transition, format, a, b, position, 1.0); },
      hosting::OpenCvDrawing());
  return hosting::AsBgr(out);
}

class ObsFramePass : public ::testing::TestWithParam<int32_t> {};

TEST_P(ObsFramePass, DrawsTheCommandsBytesFromTexturesFrameAfterFrame) {
  const hosting::Transition& transition =
      Library().transitions().at(size_t(GetParam()));
  cv::RNG rng(31);
  FramePass pass;  // one pass for every frame, as a transition keeps it
  for (const cv::Size size : {cv::Size(97, 55), cv::Size(64, 36)}) {
    const cv::Mat a = Noise(size.width, size.height, rng),
                  b = Noise(size.width, size.height, rng);
    const size_t inStep = 4 * size_t(size.width) + 20,
                 outStep = 4 * size_t(size.width) + 8;
    const std::vector<uint8_t> textureA = AsTexture(a, inStep, rng),
                               textureB = AsTexture(b, inStep, rng);
    pass.Resize(size.width, size.height);
    for (const RenderFormat format : {RenderFormat::kPacked, RenderFormat::kPlanar})
      for (const Direction direction : {Direction::kForward, Direction::kBackward})
        for (const double t : {0.0, 0.3, 0.5, 0.97, 1.0}) {
          Choices choices;
          choices.format = format;
          choices.direction = direction;
          choices.ease = hosting::Ease::kInOutCubic;
          const FrameStep step = StepAt(choices, t);
          pass.Import(kSceneA, textureA.data(), inStep);
          pass.Import(kSceneB, textureB.data(), inStep);
          pass.Render(transition, format, step);
          std::vector<uint8_t> out(outStep * size_t(size.height), kPad);
          pass.Export(out.data(), outStep);

          const cv::Mat expected =
              CommandFrame(transition, format, step.swapped ? b : a,
                           step.swapped ? a : b, step.position);
          int wrong = 0;
          for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < size.width; ++x) {
              const uint8_t* got = &out[size_t(y) * outStep + 4 * size_t(x)];
              const cv::Vec3b& want = expected.at<cv::Vec3b>(y, x);
              wrong += got[0] != want[2] || got[1] != want[1] || got[2] != want[0] ||
                       got[3] != 255;
            }
            for (size_t pad = 4 * size_t(size.width); pad < outStep; ++pad)
              wrong += out[size_t(y) * outStep + pad] != kPad;
          }
          EXPECT_EQ(wrong, 0)
              << transition.name << " " << size << " format " << int(format)
              << " direction " << int(direction) << " t " << t;
        }
  }
}

TEST(ObsFramePassSides, AMissingSceneIsBlack) {
  const hosting::Transition& push = Library().Find("Push");
  cv::RNG rng(7);
  const cv::Mat a = Noise(32, 18, rng);
  const std::vector<uint8_t> texture = AsTexture(a, 4 * 32, rng);
  FramePass pass;
  pass.Resize(32, 18);
  pass.Import(kSceneA, texture.data(), 4 * 32);
  pass.ImportBlack(kSceneB);
  pass.Render(push, RenderFormat::kPacked, FrameStep{false, 1.0});
  std::vector<uint8_t> out(4 * 32 * 18);
  pass.Export(out.data(), 4 * 32);
  for (size_t i = 0; i < out.size(); ++i)
    ASSERT_EQ(out[i], i % 4 == 3 ? 255 : 0) << i;
}

INSTANTIATE_TEST_SUITE_P(EveryTransition, ObsFramePass, ::testing::Range(0, 16),
                         erasefx::testing::RecordTestName);

}  // namespace
}  // namespace erasefx::obs
