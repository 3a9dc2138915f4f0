// Drives one renderer of the table per input with fuzzed geometry, timing and
// frame contents, on guarded frames. Any access outside the frames stops the
// run under AddressSanitizer; a write into a guard or into an input frame,
// and undefined behaviour, abort it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include "plugin/trans_info.h"
#include "qor_logger.h"
#include "tarn_image.h"
#include "tests/support/frames.h"

namespace {

using erasefx::kTransitionTable;
using erasefx::testing::MakeParams;
using erasefx::testing::PackedBuffer;
using erasefx::testing::PlanarBuffer;

constexpr int32_t kMaxSide = 320;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "renderer fuzzer: %s\n", what);
    std::abort();
  }
}

double FuzzedTime(FuzzedDataProvider& data) {
  static const double kSpecial[] = {0.0,
                                    -0.0,
                                    1.0,
                                    -1.0,
                                    0.5,
                                    0.25,
                                    40.0,
                                    30.0,
                                    0.1,
                                    1.5,
                                    -0.5,
                                    2.0,
                                    std::numeric_limits<double>::quiet_NaN(),
                                    std::numeric_limits<double>::infinity(),
                                    -std::numeric_limits<double>::infinity(),
                                    std::numeric_limits<double>::denorm_min(),
                                    -std::numeric_limits<double>::denorm_min(),
                                    DBL_MIN,
                                    DBL_MAX,
                                    -DBL_MAX,
                                    1e-300,
                                    1e300,
                                    2147483648.0,
                                    -2147483649.0};
  if (data.ConsumeBool()) return data.PickValueInArray(kSpecial);
  return data.ConsumeFloatingPoint<double>();
}

// Planar geometry: strides at or above the minimum, or, now and then, a
// record that lies (a stride below a row, a negative size), which the
// renderers must refuse without touching the planes.
void FuzzPlanar(FuzzedDataProvider& data, YuvRenderFn render, int32_t width,
                int32_t height) {
  const int32_t chroma = (width + 1) / 2;
  const int32_t strideY = width + data.ConsumeIntegralInRange<int32_t>(0, 40);
  const int32_t strideU = chroma + data.ConsumeIntegralInRange<int32_t>(0, 24);
  const int32_t strideV = chroma + data.ConsumeIntegralInRange<int32_t>(0, 24);
  const bool lie = data.ConsumeIntegralInRange<int>(0, 15) == 0;
  const TransParams params = MakeParams(FuzzedTime(data), FuzzedTime(data));
  const uint32_t seed = data.ConsumeIntegral<uint32_t>();

  // The rare "lie" changes the output record after allocation.
  PlanarBuffer out(width, height, strideY, strideU, strideV);
  PlanarBuffer from(width, height, strideY, strideU, strideV);
  PlanarBuffer to(width, height, strideY, strideU, strideV);
  from.FillPattern(seed);
  to.FillPattern(seed + 1);
  out.FillPattern(seed + 2);
  if (lie) {
    const int which = data.ConsumeIntegralInRange<int>(0, 3);
    YuvFrame* record = out.frame();
    if (which == 0) record->strideY = width - 1;
    if (which == 1) record->strideU = chroma - 1;
    if (which == 2) record->width = -record->width - 1;
    if (which == 3) record->height = -record->height - 1;
  }
  const std::vector<uint8_t> fromBefore = from.AllBytes(), toBefore = to.AllBytes();
  render(out.frame(), from.frame(), to.frame(), &params);
  Check(out.GuardsIntact() && from.GuardsIntact() && to.GuardsIntact(),
        "guard overwritten");
  Check(from.AllBytes() == fromBefore && to.AllBytes() == toBefore,
        "input frame changed");
}

// Packed geometry: three images of one size with a reported stride that may
// differ from the row size; Push's "to" may have another size entirely,
// which it must refuse when the pixel counts differ.
void FuzzPacked(FuzzedDataProvider& data, int32_t index, RgbRenderFn render,
                int32_t width, int32_t height) {
  static const int32_t kStrideChoices[] = {0, 4, -4, 64, -(1 << 30)};
  const int32_t strideKind = data.PickValueInArray(kStrideChoices);
  int32_t stride = width * 4 + strideKind;
  // Any stride a host can report, short of one no memory could back.
  if (strideKind == 0 && data.ConsumeBool()) {
    stride = data.ConsumeIntegralInRange<int32_t>(INT32_MIN, width * 4 + 4096);
  }
  int32_t toWidth = width, toHeight = height;
  if (index == 12 && data.ConsumeBool()) {
    // Different pixel counts are refused; equal ones are as many bytes.
    toWidth = data.ConsumeIntegralInRange<int32_t>(0, kMaxSide);
    toHeight = data.ConsumeIntegralInRange<int32_t>(0, kMaxSide);
  }
  const TransParams params = MakeParams(FuzzedTime(data), FuzzedTime(data));
  const uint32_t seed = data.ConsumeIntegral<uint32_t>();

  // A reported stride above the row is backed by memory in all three images,
  // as an honest host's would be: the renderer that steps by it steps all
  // three.
  const int32_t backed = stride > 0 ? stride : 0;
  PackedBuffer out(width, height, backed);
  PackedBuffer from(width, height, backed);
  PackedBuffer to(toWidth, toHeight, toWidth == width ? backed : 0);
  if (stride <= 0) ImageSetStride(out.handle(), stride);
  from.FillPattern(seed);
  to.FillPattern(seed + 1);
  out.FillPattern(seed + 2);
  const std::vector<uint8_t> fromBefore = from.Bytes(), toBefore = to.Bytes();
  render(out.handle(), from.handle(), to.handle(), &params);
  Check(out.GuardsIntact() && from.GuardsIntact() && to.GuardsIntact(),
        "guard overwritten");
  Check(from.Bytes() == fromBefore && to.Bytes() == toBefore, "input image changed");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Push's refusal writes a line; keep the run's output readable.
  static QorStreamLogger quiet(nullptr, 0);
  QorSetDefaultLogger(&quiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  const int32_t index =
      data.ConsumeIntegralInRange<int32_t>(0, erasefx::kTransitionCount - 1);
  const bool packed = data.ConsumeBool();
  const int32_t width = data.ConsumeIntegralInRange<int32_t>(0, kMaxSide);
  const int32_t height = data.ConsumeIntegralInRange<int32_t>(0, kMaxSide);
  const erasefx::TransInfo& record = kTransitionTable[index];
  if (packed && record.rgbEntry != nullptr) {
    FuzzPacked(data, index, record.rgbEntry, width, height);
  } else if (!packed && record.yuvEntry != nullptr) {
    FuzzPlanar(data, record.yuvEntry, width, height);
  }
  return 0;
}
