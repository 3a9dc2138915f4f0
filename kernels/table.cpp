#include "kernels/table.h"

#include "kernels/float_blend.h"
#include "kernels/odd_bytes.h"
#include "kernels/random_percents.h"
#include "kernels/run_breaks.h"
#include "kernels/scaled_index.h"
#include "kernels/scaled_runs.h"
// Generated from the vector files built (cmake/Kernels.cmake): each file
// kernels/<arch>/<stem>_<level>.cpp defines Use<Stem><Level>(KernelTable*)
// (zoom_blur_avx2.cpp: UseZoomBlurAvx2), and UseVectorKernels, called
// below, calls every one of them up to the processor's level. That
// generated call is the only caller of each Use function.
#include "kernels/vector_kernels.h"

namespace erasefx {
namespace {

KernelTable PlainKernels() {
  // The pointer fields have no default values, so a kernel added to KernelTable needs a line here
  // or its pointer stays indeterminate.
  KernelTable t;
  t.level = SimdLevel::kPlain;
  t.lanes = false;
  t.transposeByteStrip = TransposeByteStripPlain;
  t.transposePixelStrip = TransposePixelStripPlain;
  t.scaledIndices = ScaledIndicesPlain;
  t.scaledIndexRuns = ScaledIndexRunsPlain;
  t.runBreaks = FindRunBreaksPlain;
  t.blendBytesFloat = BlendBytesFloatPlain;
  t.fillScaledByteTable = FillScaledByteTablePlain;
  t.scaleBytes = ScaleBytesPlain;
  t.shuffleGather = ShuffleGatherPlain;
  t.zoomPackedRun = ZoomNoLanes::PackedRun;
  t.zoomFadedRuns = ZoomNoLanes::FadedRuns;
  t.zoomFadePlaneRow = ZoomNoLanes::FadePlaneRow;
  t.zoomFadePlanePairRow = ZoomNoLanes::FadePlanePairRow;
  t.randPercents = RandPercentsPlain;
  t.oddBytes = OddBytesPlain;
  return t;
}

KernelTable& TableInForce() {
  static KernelTable table = KernelTableFor(RequestedSimdLevel());
  return table;
}

}  // namespace

KernelTable KernelTableFor(SimdLevel level) {
  // Clamping first keeps kernels the processor cannot run out of the table and out of the level it
  // reports.
  const SimdLevel clamped = ClampToProcessor(level);
  KernelTable table = PlainKernels();
  table.level = clamped;
  table.lanes = clamped != SimdLevel::kPlain;
  UseVectorKernels(clamped, &table);
  return table;
}

const KernelTable& Kernels() { return TableInForce(); }

// Assigns into the existing table, so references returned earlier by Kernels see the new pointers.
void ForceSimdLevel(SimdLevel level) { TableInForce() = KernelTableFor(level); }

}  // namespace erasefx
