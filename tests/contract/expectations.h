// What every renderer promises, record by record: which whole frame it shows
// at the two ends and at timings outside the transition. One row per record,
// for its planar and its packed renderer; the suites in this folder run the
// rows. A renderer whose ends are no whole frame (or are tested with the
// picture they do show, in the transition's own file) has no end cases.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace erasefx::testing {

enum class Renderer { kPlanar, kPacked };

// What the output holds after the call: one of the two whole frames, or
// just anything drawn inside the frames (guards and inputs are checked on
// every call).
enum class Shows { kFrom, kTo, kInside };

// How a planar renderer treats the bytes past each row's used samples.
enum class Padding {
  kKept,    // left as they were
  kCopied,  // copied from the source frame with the row: every byte compared
  kFree,    // not looked at
};

// Frames of this size; strides of 0 mean the minimum (the packed renderer
// ignores them).
struct Frames {
  int32_t width = 0, height = 0, strideY = 0, strideU = 0;
};

struct TimingCase {
  double position, duration;
  Shows shows;
  Frames frames;
};

struct RendererExpectation {
  Padding padding = Padding::kFree;  // planar only
  std::vector<TimingCase> ends;      // at position 0 and at the duration
  std::vector<TimingCase> outside;   // outside [0, duration], or no usable timing
};

struct RecordExpectation {
  RendererExpectation planar, packed;
  const RendererExpectation& Of(Renderer renderer) const {
    return renderer == Renderer::kPlanar ? planar : packed;
  }
};

// The row of record `index`.
const RecordExpectation& ExpectationOf(int32_t index);

// One renderer of one record, as a suite's parameter.
struct RendererUnderTest {
  int32_t index;
  Renderer renderer;
};

// Every renderer of the table; those of one format; those whose row has
// cases in `list`.
std::vector<RendererUnderTest> AllRenderers();
std::vector<RendererUnderTest> RenderersOf(Renderer renderer);
std::vector<RendererUnderTest> RenderersWith(
    std::vector<TimingCase> RendererExpectation::*list);

// "LinearWipe_Packed".
std::string RendererTestName(const RendererUnderTest& renderer);
// Names the renderer in a failed test's parameter.
void PrintTo(const RendererUnderTest& renderer, std::ostream* os);

}  // namespace erasefx::testing
